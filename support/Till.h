#pragma once

#include "db/SqlConnection.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vornel::support {

// Posts stock documents the way a point-of-sale program does: the document line, the
// balance row and the product total change in one transaction, which is run again when
// it meets another transaction's row. Ids are Big5 bytes.
class Till {
public:
    explicit Till(const std::filesystem::path& definitionFile);

    // A sale of `quantity` from `stock`: a SAL_SUB line, NOW_QTY down on both rows.
    void sell(const std::string& product, const std::string& stock, int quantity);
    // A lending of `quantity` from `stock`: a LEND_SUB line, LEND_QTY down on both rows.
    void lend(const std::string& product, const std::string& stock, int quantity);

    std::uint64_t postings() const { return postings_; }
    std::uint64_t conflicts() const { return conflicts_; }

private:
    void post(const char* line, const char* balance, const char* total, const std::string& product,
              const std::string& stock, int quantity);

    db::SqlConnection connection_;
    std::uint64_t postings_ = 0;
    std::uint64_t conflicts_ = 0;
};

} // namespace vornel::support
