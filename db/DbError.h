#pragma once

#include "db/Failure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vornel::db {

// Every failure of the database layer: the server's, the client library's or our own
// message, as UTF-8 text for a person to read. A failure the engine reported also
// carries its codes and the statement that failed, so callers can tell a passing
// conflict from a real fault without reading the text.
class DbError : public Failure {
public:
    explicit DbError(const std::string& message) : Failure(message) {}
    DbError(const std::string& message, std::vector<std::int64_t> engineCodes, int sqlCode,
            std::string statement = {})
        : Failure(message),
          engineCodes_(std::move(engineCodes)),
          sqlCode_(sqlCode),
          statement_(std::move(statement)) {}

    // The status vector's GDS codes, outermost first; empty for our own failures.
    const std::vector<std::int64_t>& engineCodes() const { return engineCodes_; }
    int sqlCode() const { return sqlCode_; }
    // The statement text that failed, when a statement did.
    const std::string& statement() const { return statement_; }

    bool hasCode(std::int64_t code) const;
    // An update conflict, a deadlock, a lock conflict or a lock time-out: another
    // transaction held the row. Running the statement again in a new transaction may
    // succeed.
    bool isConcurrencyConflict() const;
    // A statement meant for one row (a singleton, a write with RETURNING) met several.
    bool isMultipleRows() const;

    DbError withStatement(std::string statement) const {
        DbError copy(*this);
        copy.statement_ = std::move(statement);
        return copy;
    }

private:
    std::vector<std::int64_t> engineCodes_;
    int sqlCode_ = 0;
    std::string statement_;
};

} // namespace vornel::db
