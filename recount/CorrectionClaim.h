#pragma once

#include "db/HeldTransaction.h"
#include "db/SqlConnection.h"

#include <memory>
#include <string>

namespace vornel::recount {

// Claims the database for one run for as long as the object lives, and refuses to when
// another run holds it. Two corrections at once would drop each other's views and fight
// over the same rows.
//
// The claim is a lock on a row of VORNEL_CLAIM, taken in a transaction held open for the
// whole run: the server enforces it for every user and ends it with the attachment, so
// a killed program leaves no claim behind. A second row, committed, names the holder for
// the refusal. The table is created on first use.
class CorrectionClaim {
public:
    // `activity` is what the holder is called in another run's refusal. Throws
    // RecountError naming the other run (host, process, start) when one holds the claim;
    // nothing has been written then.
    explicit CorrectionClaim(db::SqlConnection& connection, std::string activity = "correction");
    ~CorrectionClaim();
    CorrectionClaim(const CorrectionClaim&) = delete;
    CorrectionClaim& operator=(const CorrectionClaim&) = delete;

private:
    std::unique_ptr<db::HeldTransaction> lock_;
};

} // namespace vornel::recount
