/*
 * Prepares a statement through the Firebird C API, binds its values as text and turns what comes
 * back into text cells. The constructor prepares, describes both sides and binds the output
 * buffers once; each run then binds its own inputs, executes, and fetches only if the statement
 * type is a select. The output descriptor points into buffers held by the same state, and each row
 * overwrites the one before, so cells are copied out before the next fetch. Errors leave with the
 * statement text attached.
 */
#include "db/StatementRunner.h"

#include "db/DbError.h"
#include "db/ValueText.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace vornel::db {
namespace {

// Asks the client library for the type of a prepared statement. The reply is the item byte, a
// two-byte length with the low byte first, then the number: after the item, 4 0 1 0 0 0 gives
// length 4 and type 1. A reply that starts with another item gives 0, which run() treats as a
// statement without rows.
int statementType(Status& st, StatementHandle& stmt) {
    char item = isc_info_sql_stmt_type;
    char buffer[16] = {};
    isc_dsql_sql_info(st.get(), stmt.handle(), 1, &item, sizeof buffer, buffer);
    st.check();
    if (buffer[0] != isc_info_sql_stmt_type) return 0;
    short len = static_cast<short>(isc_vax_integer(buffer + 1, 2));
    return static_cast<int>(isc_vax_integer(buffer + 3, len));
}

// Buffers behind one XSQLDA's variables.
class VarBuffers {
public:
    void bindOutputs(XSQLDA* d) {
        // Both vectors get their full size before any address is taken, because the descriptor
        // keeps pointers into them. Resizing either one later would leave sqldata or sqlind
        // dangling.
        data_.resize(static_cast<size_t>(d->sqld));
        nulls_.assign(static_cast<size_t>(d->sqld), 0);
        for (int i = 0; i < d->sqld; ++i) {
            XSQLVAR& v = d->sqlvar[i];
            // For SQL_VARYING, sqllen counts the text alone, while the data begins with a two-byte
            // length. A length of 10 so needs 12 bytes, and 20 are allocated with the spare 8.
            size_t size = static_cast<size_t>(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
            data_[static_cast<size_t>(i)].assign(size + 8, 0);
            v.sqldata = data_[static_cast<size_t>(i)].data();
            v.sqlind = &nulls_[static_cast<size_t>(i)];
            // The low bit of sqltype marks a variable as nullable, so a null is reported through
            // sqlind. Code that compares types masks the bit off first.
            v.sqltype |= 1;
        }
    }

    // Points the descriptor at the strings in params without copying them, so params and this
    // object must stay alive and unchanged until the execute returns. The descriptor needs at
    // least params.size() variables; run() checks that the counts agree before calling.
    void bindInputs(XSQLDA* d, const Params& params) {
        nulls_.assign(params.size(), 0);
        for (size_t i = 0; i < params.size(); ++i) {
            XSQLVAR& v = d->sqlvar[i];
            // Replaces the type the server described, so that it converts from text. It is set
            // again on each run, as are the length and the pointers.
            v.sqltype = SQL_TEXT | 1;
            v.sqlsubtype = 0; // CHARACTER SET NONE: the bytes pass unchanged
            v.sqlscale = 0;
            if (!params[i]) {
                nulls_[i] = -1;
                v.sqllen = 0;
                v.sqldata = empty_;
            } else {
                // sqllen is a signed short: 32767 bytes is the longest value it can hold, and
                // 32768 would turn negative.
                if (params[i]->size() > 32767) throw DbError("parameter value too long");
                v.sqllen = static_cast<short>(params[i]->size());
                v.sqldata = const_cast<char*>(params[i]->data());
                if (params[i]->empty()) v.sqldata = empty_;
            }
            v.sqlind = &nulls_[i];
        }
    }

private:
    std::vector<std::vector<char>> data_;
    std::vector<short> nulls_;
    char empty_[1] = {0};
};

// Reads a whole blob into one string. A segment longer than the buffer returns isc_segment and
// continues on the next call: one of 20000 bytes arrives as 8192, 8192 and 3616.
std::string readBlob(Attachment& db, Transaction& tr, ISC_QUAD id) {
    Status st;
    isc_blob_handle blob = 0;
    isc_open_blob2(st.get(), db.handle(), tr.handle(), &blob, &id, 0, nullptr);
    st.check();
    std::string text;
    char segment[8192];
    for (;;) {
        unsigned short got = 0;
        ISC_STATUS rc = isc_get_segment(st.get(), &blob, &got, sizeof segment, segment);
        if (rc == 0 || rc == isc_segment) {
            text.append(segment, got);
            continue;
        }
        if (rc == isc_segstr_eof) break;
        // The close gets a status of its own, so that st still holds the read error for the check
        // that follows.
        Status closing;
        isc_close_blob(closing.get(), &blob);
        st.check();
    }
    // Reaching the end leaves isc_segstr_eof in st; the close overwrites it, so the check sees
    // only the outcome of the close.
    isc_close_blob(st.get(), &blob);
    st.check();
    return text;
}

// Types that Firebird 4.0 and later may send (their codes, which this client library's
// headers lack); the connection asks for them as the older types, so they come only from
// a server that ignored it.
constexpr int kSqlTimestampTzEx = 32748;
constexpr int kSqlTimeTzEx = 32750;
constexpr int kSqlInt128 = 32752;
constexpr int kSqlTimestampTz = 32754;
constexpr int kSqlTimeTz = 32756;
constexpr int kSqlDec16 = 32760;
constexpr int kSqlDec34 = 32762;

std::string typeName(int type) {
    switch (type) {
    case kSqlInt128: return "INT128";
    case kSqlDec16: return "DECFLOAT(16)";
    case kSqlDec34: return "DECFLOAT(34)";
    case kSqlTimestampTz: case kSqlTimestampTzEx: return "TIMESTAMP WITH TIME ZONE";
    case kSqlTimeTz: case kSqlTimeTzEx: return "TIME WITH TIME ZONE";
    case SQL_ARRAY: return "ARRAY";
    case SQL_QUAD: return "QUAD";
    default: return "type " + std::to_string(type);
    }
}

std::string formatTm(const char* format, const std::tm& t) {
    char buf[64];
    std::strftime(buf, sizeof buf, format, &t);
    return buf;
}

// Turns one bound output variable into text, or nullopt for a null. The null flag is tested first,
// since the data buffer says nothing useful for a null. A blob column holds just an id, so reading
// it goes back to the server and needs the transaction still active.
Value readColumn(Attachment& db, Transaction& tr, const XSQLVAR& v, bool trimChar, const std::string& statement) {
    if ((v.sqltype & 1) && *v.sqlind < 0) return std::nullopt;
    const char* p = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_TEXT: {
        std::string s(p, static_cast<size_t>(v.sqllen));
        // For text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
        // everything is erased. "ab  " gives 1 + 1 and keeps two characters.
        if (trimChar) s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    case SQL_VARYING: {
        // The first two bytes hold the actual length and the text starts after them. Copying with
        // memcpy avoids reading a number through a pointer that may not be aligned for it.
        short len;
        std::memcpy(&len, p, sizeof len);
        return std::string(p + 2, static_cast<size_t>(len));
    }
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, p, sizeof x);
        // sqlscale is a power of ten, zero or negative: a stored 12345 with scale -2 stands for
        // 123.45.
        return formatScaled(x, v.sqlscale);
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, p, sizeof x);
        return formatScaled(x, v.sqlscale);
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, p, sizeof x);
        return formatScaled(x, v.sqlscale);
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, p, sizeof x);
        return formatDouble15(x);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, p, sizeof x);
        return formatDouble15(x);
    }
    case SQL_TYPE_DATE: {
        std::tm t{};
        isc_decode_sql_date(reinterpret_cast<const ISC_DATE*>(p), &t);
        return formatTm("%Y-%m-%d", t);
    }
    case SQL_TYPE_TIME: {
        std::tm t{};
        isc_decode_sql_time(reinterpret_cast<const ISC_TIME*>(p), &t);
        return formatTm("%H:%M:%S", t);
    }
    case SQL_TIMESTAMP: {
        std::tm t{};
        isc_decode_timestamp(reinterpret_cast<const ISC_TIMESTAMP*>(p), &t);
        return formatTm("%Y-%m-%d %H:%M:%S", t);
    }
    case SQL_BOOLEAN:
        return std::string(*p ? "True" : "False");
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        return readBlob(db, tr, id);
    }
    case SQL_NULL:
        return std::nullopt;
    default:
        throw DbError("column " + std::string(v.aliasname, static_cast<size_t>(v.aliasname_length)) +
                      " has a type this program cannot read: " + typeName(v.sqltype & ~1) + "; statement: " +
                      statement, {}, 0, statement);
    }
}

std::vector<std::string> columnNames(const XSQLDA* o) {
    std::vector<std::string> names;
    for (int i = 0; i < o->sqld; ++i)
        names.emplace_back(o->sqlvar[i].aliasname, static_cast<size_t>(o->sqlvar[i].aliasname_length));
    return names;
}

// A description that did not fit `d` is made again once `d` has room for every variable.
template <typename Describe>
void describeAll(Sqlda& d, Describe describe, Status& st) {
    // sqld is the number of variables the statement has, sqln the number there is room for. With
    // room for 16, a statement of 20 columns is resized to 20 and described again.
    if (d.get()->sqld <= d.get()->sqln) return;
    d.resize(d.get()->sqld);
    describe(d.get());
    st.check();
}

} // namespace

// What must last from one run to the next. The buffers in outputs live here because out points
// into them; input buffers belong to a single run. The text is kept for error messages.
struct PreparedStatement::State {
    explicit State(Attachment& a) : db(a), stmt(a) {}
    Attachment& db;
    StatementHandle stmt;
    Sqlda out{16};
    Sqlda in{1};
    VarBuffers outputs;
    int type = 0;
    std::string text;
};

PreparedStatement::PreparedStatement(Attachment& db, Transaction& tr, std::string sql,
                                     const RunOptions& options)
    : state_(std::make_unique<State>(db)) {
    State& s = *state_;
    s.text = std::move(sql);
    try {
        Status st;
        isc_dsql_prepare(st.get(), tr.handle(), s.stmt.handle(), 0, s.text.c_str(), options.dialect,
                         s.out.get());
        st.check();
        describeAll(s.out, [&](XSQLDA* d) {
            isc_dsql_describe(st.get(), s.stmt.handle(), options.dialect, d);
        }, st);
        // The prepare describes only the output columns, so the parameters need a call of their
        // own.
        isc_dsql_describe_bind(st.get(), s.stmt.handle(), options.dialect, s.in.get());
        st.check();
        describeAll(s.in, [&](XSQLDA* d) {
            isc_dsql_describe_bind(st.get(), s.stmt.handle(), options.dialect, d);
        }, st);
        s.type = statementType(st, s.stmt);
        if (s.out.get()->sqld > 0) s.outputs.bindOutputs(s.out.get());
    } catch (const DbError& e) {
        if (e.hasCode(isc_dsql_datatype_err))
            // The server refuses to describe the statement at all, so no column can be named.
            throw DbError(std::string(e.what()) + ": the server sends a column of a type this client library "
                          "cannot receive (INT128, DECFLOAT or a time with a time zone, from Firebird 4.0 on); "
                          "cast it on the server; statement: " + s.text,
                          e.engineCodes(), e.sqlCode(), s.text);
        throw e.withStatement(s.text);
    }
}

// Defined here because unique_ptr can delete State only where the type is complete.
PreparedStatement::~PreparedStatement() = default;

ResultSet PreparedStatement::run(Transaction& tr, const Params& params, const RunOptions& options) {
    State& s = *state_;
    try {
        Status st;
        // Checked before binding, as bindInputs() writes one variable per value with no bounds
        // check.
        if (s.in.get()->sqld != static_cast<short>(params.size()))
            throw DbError("statement has " + std::to_string(s.in.get()->sqld) + " parameters, " +
                          std::to_string(params.size()) + " values given");
        VarBuffers inputs;
        inputs.bindInputs(s.in.get(), params);
        XSQLDA* inDa = params.empty() ? nullptr : s.in.get();
        XSQLDA* o = s.out.get();

        // A write with RETURNING gives its one row straight from the execute.
        if (s.type == isc_info_sql_stmt_exec_procedure && o->sqld > 0) {
            ResultSet row(columnNames(o));
            isc_dsql_execute2(st.get(), tr.handle(), s.stmt.handle(), options.dialect, inDa, o);
            st.check();
            for (int i = 0; i < o->sqld; ++i)
                row.appendCell(readColumn(s.db, tr, o->sqlvar[i], options.trimChar, s.text));
            return row;
        }

        bool isQuery = s.type == isc_info_sql_stmt_select || s.type == isc_info_sql_stmt_select_for_upd;
        if (!isQuery) {
            isc_dsql_execute(st.get(), tr.handle(), s.stmt.handle(), options.dialect, inDa);
            st.check();
            return {};
        }

        ResultSet rows(columnNames(o));
        isc_dsql_execute(st.get(), tr.handle(), s.stmt.handle(), options.dialect, inDa);
        st.check();
        // With maxRows 0 the statement is still executed and the result has its column names, but
        // no row is fetched.
        for (size_t fetched = 0; fetched < options.maxRows; ++fetched) {
            ISC_STATUS rc = isc_dsql_fetch(st.get(), s.stmt.handle(), options.dialect, o);
            // 100 is the end of the rows, not an error, so the loop ends before the status check.
            if (rc == 100) break;
            st.check();
            for (int i = 0; i < o->sqld; ++i)
                rows.appendCell(readColumn(s.db, tr, o->sqlvar[i], options.trimChar, s.text));
        }
        // Closed, so that the statement can run again.
        isc_dsql_free_statement(st.get(), s.stmt.handle(), DSQL_close);
        st.check();
        return rows;
    } catch (const DbError& e) {
        throw e.withStatement(s.text);
    }
}

ResultSet runStatement(Attachment& db, Transaction& tr, std::string_view sql,
                       const Params& params, const RunOptions& options) {
    // The temporary statement lives until run() has returned, and the result holds its own text,
    // so nothing in it refers to the freed buffers.
    return PreparedStatement(db, tr, std::string(sql), options).run(tr, params, options);
}

} // namespace vornel::db
