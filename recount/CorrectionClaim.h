#pragma once

#include "db/SqlConnection.h"

namespace vornel::recount {

// Marks this attachment as running a correction for as long as the object lives, and
// refuses to when another attachment of the database already runs one. Two corrections
// at once would drop each other's views and fight over the same rows.
class CorrectionClaim {
public:
    // Throws RecountError naming the other correction (host, process, start) when one
    // runs; nothing has been written then.
    explicit CorrectionClaim(db::SqlConnection& connection);
    ~CorrectionClaim();
    CorrectionClaim(const CorrectionClaim&) = delete;
    CorrectionClaim& operator=(const CorrectionClaim&) = delete;

private:
    void release() noexcept;

    db::SqlConnection& connection_;
};

} // namespace vornel::recount
