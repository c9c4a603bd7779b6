/*
 * Sends many rows to Firebird in few round trips by repeating one statement inside an EXECUTE
 * BLOCK. Rows added are kept as one flat list of values and sent when a full block is reached;
 * flush sends the remainder. Blocks are prepared on first use and kept by row count, so the full
 * size is prepared once however many rows follow.
 */
#include "bench/BulkStatement.h"

#include "db/DbError.h"

#include <stdexcept>

namespace vornel::bench {

// One prepared EXECUTE BLOCK for a fixed number of rows.
class BulkStatement::Block {
public:
    Block(db::Attachment& attachment, db::Transaction& transaction, const std::string& text,
          size_t values)
        : statement_(attachment), in_(static_cast<short>(values)), nulls_(values, 0) {
        db::Status st;
        isc_dsql_prepare(st.get(), transaction.handle(), statement_.handle(), 0, text.c_str(), 3,
                         nullptr);
        st.check();
        isc_dsql_describe_bind(st.get(), statement_.handle(), 3, in_.get());
        st.check();
        if (in_.get()->sqld != static_cast<short>(values))
            throw db::DbError("block statement takes " + std::to_string(in_.get()->sqld) +
                              " values, not " + std::to_string(values));
    }

    void execute(db::Transaction& transaction, const std::vector<db::Value>& values) {
        XSQLDA* d = in_.get();
        for (size_t i = 0; i < values.size(); ++i) {
            XSQLVAR& v = d->sqlvar[i];
            // Each value is passed as nullable text, replacing the described type, and the server
            // converts it to the type the block declares.
            v.sqltype = SQL_TEXT | 1;
            v.sqlsubtype = 0;
            v.sqlscale = 0;
            nulls_[i] = values[i] ? 0 : -1;
            v.sqllen = values[i] ? static_cast<short>(values[i]->size()) : 0;
            // Points into the caller's strings without copying, so they must stay alive until the
            // execute returns. Null and empty values get a valid address instead.
            v.sqldata = values[i] && !values[i]->empty() ? const_cast<char*>(values[i]->data())
                                                         : empty_;
            v.sqlind = &nulls_[i];
        }
        db::Status st;
        isc_dsql_execute(st.get(), transaction.handle(), statement_.handle(), 3, d);
        st.check();
    }

private:
    db::StatementHandle statement_;
    db::Sqlda in_;
    std::vector<short> nulls_;
    char empty_[1] = {0};
};

BulkStatement::BulkStatement(db::Attachment& attachment, db::Transaction& transaction,
                             std::string statement, std::vector<std::string> types,
                             int rowsPerBlock)
    : attachment_(attachment), transaction_(transaction), statement_(std::move(statement)),
      types_(std::move(types)), rowsPerBlock_(rowsPerBlock) {
    size_t marks = 0;
    // Each question mark counts, even one inside a quoted literal, so the statement may use it
    // only for values.
    for (char c : statement_) marks += c == '?';
    if (marks != types_.size()) throw std::logic_error("bulk statement: marks and types differ");
    // Indexed by row count, hence one slot more than the largest block.
    blocks_.resize(static_cast<size_t>(rowsPerBlock_) + 1);
}

// Defined here, where Block is complete. It sends nothing, so flush must come before the end.
BulkStatement::~BulkStatement() = default;

BulkStatement::Block& BulkStatement::blockFor(int rows) {
    auto& block = blocks_[static_cast<size_t>(rows)];
    if (block) return *block;
    std::string params, body;
    for (int r = 0; r < rows; ++r) {
        size_t k = 0;
        std::string one;
        for (char c : statement_) {
            if (c != '?') {
                one += c;
                continue;
            }
            // Row and position make the name unique: with two marks, the second row uses V1_0 and
            // V1_1. Parameters are declared row by row, the same order in which the pending values
            // lie.
            std::string name = "V" + std::to_string(r) + "_" + std::to_string(k);
            if (!params.empty()) params += ", ";
            params += name + " " + types_[k] + " = ?";
            one += ":" + name;
            ++k;
        }
        body += "  " + one + ";\n";
    }
    std::string text = "EXECUTE BLOCK (" + params + ") AS BEGIN\n" + body + "END";
    block = std::make_unique<Block>(attachment_, transaction_, text,
                                    static_cast<size_t>(rows) * types_.size());
    return *block;
}

void BulkStatement::add(db::Params row) {
    if (row.size() != types_.size()) throw std::logic_error("bulk statement: wrong value count");
    for (auto& v : row) pending_.push_back(std::move(v));
    ++rows_;
    // With 3 types and 100 rows per block, the block goes out at 300 values.
    if (pending_.size() == static_cast<size_t>(rowsPerBlock_) * types_.size()) send(rowsPerBlock_);
}

void BulkStatement::flush() {
    if (!pending_.empty()) send(static_cast<int>(pending_.size() / types_.size()));
}

void BulkStatement::send(int rows) {
    blockFor(rows).execute(transaction_, pending_);
    pending_.clear();
}

} // namespace vornel::bench
