#pragma once

#include "db/FirebirdHandles.h"
#include "db/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace vornel::bench {

// Runs one parameterised statement for many rows inside the caller's transaction, a
// block of rows per round trip: the rows go to the server as one EXECUTE BLOCK whose
// parameters are every row's values, bound as text for the server to convert.
class BulkStatement {
public:
    // `statement` marks each value with '?'; `types` gives each value's SQL type.
    BulkStatement(db::Attachment& attachment, db::Transaction& transaction, std::string statement,
                  std::vector<std::string> types, int rowsPerBlock = 64);
    ~BulkStatement();
    BulkStatement(const BulkStatement&) = delete;
    BulkStatement& operator=(const BulkStatement&) = delete;

    void add(db::Params row);
    // Sends the rows still held; the caller commits.
    void flush();
    long long rows() const { return rows_; }

private:
    class Block;
    Block& blockFor(int rows);
    void send(int rows);

    db::Attachment& attachment_;
    db::Transaction& transaction_;
    std::string statement_;
    std::vector<std::string> types_;
    int rowsPerBlock_;
    std::vector<std::unique_ptr<Block>> blocks_; // by row count, prepared on first use
    std::vector<db::Value> pending_;
    long long rows_ = 0;
};

} // namespace vornel::bench
