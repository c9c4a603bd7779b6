/*
 * Wraps the client library's C calls so that failures become exceptions and handles are released
 * by destructors. Calls that may throw pass a fresh Status and then check it, which builds a
 * DbError from the vector's text and codes. Destructors and detach ignore their status, since they
 * must not throw.
 */
#include "db/FirebirdHandles.h"

#include "db/DbError.h"
#include "db/TextCodec.h"

#include <cstring>

namespace vornel::db {

std::string Status::message() const {
    std::string text;
    const ISC_STATUS* p = vector_;
    char line[1024];
    // fb_interpret moves p on by one message per call and returns 0 at the end, so nested messages
    // come out one per line.
    while (fb_interpret(line, sizeof line, &p) > 0) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    if (text.empty()) text = "unknown database error";
    // Server texts quote names in the database's own Big5 bytes.
    return utf8FromBig5(text);
}

std::vector<std::int64_t> Status::engineCodes() const {
    std::vector<std::int64_t> codes;
    // For {isc_arg_gds, code, isc_arg_string, text, isc_arg_end} the loop keeps code, skips text
    // and stops. Codes after a warning tag are left out.
    const ISC_STATUS* p = vector_;
    // Each argument is a tag and its value; a string of counted length takes two.
    while (*p != isc_arg_end && *p != isc_arg_warning) {
        ISC_STATUS tag = *p++;
        if (tag == isc_arg_gds) codes.push_back(static_cast<std::int64_t>(*p));
        p += tag == isc_arg_cstring ? 2 : 1;
    }
    return codes;
}

DbError Status::error() const {
    return DbError(message(), engineCodes(), static_cast<int>(isc_sqlcode(vector_)));
}

void Status::check() const {
    if (failed()) throw error();
}

Attachment::~Attachment() { detach(); }

void Attachment::attach(const std::string& database, const std::vector<char>& dpb) {
    Status st;
    isc_attach_database(st.get(), 0, database.c_str(), &handle_,
                        static_cast<short>(dpb.size()), dpb.data());
    if (st.failed()) {
        handle_ = 0;
        st.check();
    }
}

void Attachment::detach() noexcept {
    if (!handle_) return;
    Status st;
    isc_detach_database(st.get(), &handle_);
    handle_ = 0;
}

Transaction::Transaction(Attachment& db, const std::vector<char>& tpb) {
    Status st;
    isc_start_transaction(st.get(), &handle_, 1, db.handle(),
                          static_cast<unsigned short>(tpb.size()), tpb.data());
    st.check();
}

Transaction::~Transaction() {
    if (!handle_) return;
    Status st;
    isc_rollback_transaction(st.get(), &handle_);
}

void Transaction::commit() {
    Status st;
    // A failed commit throws with the handle still set, so the destructor then rolls back.
    isc_commit_transaction(st.get(), &handle_);
    st.check();
    handle_ = 0;
}

void Transaction::commitRetaining() {
    Status st;
    isc_commit_retaining(st.get(), &handle_);
    st.check();
}

StatementHandle::StatementHandle(Attachment& db) {
    Status st;
    isc_dsql_allocate_statement(st.get(), db.handle(), &handle_);
    st.check();
}

StatementHandle::~StatementHandle() {
    if (!handle_) return;
    Status st;
    isc_dsql_free_statement(st.get(), &handle_, DSQL_drop);
}

Sqlda::Sqlda(short n) { resize(n); }

void Sqlda::resize(short n) {
    if (n < 1) n = 1;
    size_t bytes = XSQLDA_LENGTH(n);
    // Rounds up to whole aligned units: with 32-byte units, 100 bytes need (100 + 31) / 32 = 4.
    storage_.assign((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), {});
    XSQLDA* d = get();
    std::memset(static_cast<void*>(d), 0, bytes);
    d->version = SQLDA_VERSION1;
    d->sqln = n;
}

} // namespace vornel::db
