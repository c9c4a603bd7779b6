/*
 * Creates and drops Firebird databases through the client API and writes the connection settings
 * file. Creation passes the login inside the SQL text, while dropping first attaches with the
 * parameter buffer from loginParameters. A failed creation raises an error; a failed attach or
 * drop is not reported.
 */
#include "support/DatabaseFile.h"

#include "db/DbError.h"
#include "db/FirebirdHandles.h"

#include <fstream>

namespace vornel::support {
namespace {

std::string literal(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c;
        // Doubling keeps a quote inside the literal: a'b becomes 'a''b'.
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

void addString(std::vector<char>& dpb, char item, const std::string& value) {
    // The length goes into a single byte, so 255 is the most it can hold. The value abc is stored
    // as the item code, 3, then its three characters.
    if (value.size() > 255) throw db::DbError("connection parameter too long");
    dpb.push_back(item);
    dpb.push_back(static_cast<char>(value.size()));
    dpb.insert(dpb.end(), value.begin(), value.end());
}

} // namespace

std::vector<char> loginParameters(const std::string& user, const std::string& password) {
    std::vector<char> dpb{isc_dpb_version1};
    addString(dpb, isc_dpb_user_name, user);
    addString(dpb, isc_dpb_password, password);
    return dpb;
}

void createDatabase(const std::string& database, const std::string& user,
                    const std::string& password) {
    std::string sql = "CREATE DATABASE " + literal(database) + " USER " + literal(user) +
                      " PASSWORD " + literal(password) +
                      " PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE";
    db::Status st;
    isc_db_handle handle = 0;
    isc_tr_handle tr = 0;
    // There is no attachment yet: both handles start at 0 and the statement fills in `handle`.
    // Length 0 means the text ends at its null character, and 3 is the SQL dialect.
    isc_dsql_execute_immediate(st.get(), &handle, &tr, 0, sql.c_str(), 3, nullptr);
    st.check();
    db::Status detach;
    isc_detach_database(detach.get(), &handle);
}

void dropDatabase(const std::string& database, const std::string& user,
                  const std::string& password) noexcept {
    db::Status st;
    isc_db_handle handle = 0;
    std::vector<char> dpb = loginParameters(user, password);
    isc_attach_database(st.get(), 0, database.c_str(), &handle, static_cast<short>(dpb.size()),
                        dpb.data());
    if (st.failed()) return;
    isc_drop_database(st.get(), &handle);
    // A failed drop can leave the attachment open, so it is released here.
    if (st.failed() && handle) {
        db::Status d;
        isc_detach_database(d.get(), &handle);
    }
}

void writeConnectionDefinition(const std::filesystem::path& file, const std::string& database,
                               const std::string& user, const std::string& password) {
    {
        // The file is first created empty and narrowed to its owner, and only then is the password
        // written; opening it again to truncate keeps those permissions.
        std::ofstream create(file, std::ios::trunc);
    }
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    std::ofstream ini(file, std::ios::trunc);
    ini << "[Kestrune]\n"
        << "DriverName=Interbase\n"
        << "Database=" << database << "\n"
        << "RoleName=RoleName\n"
        << "User_Name=" << user << "\n"
        << "Password=" << password << "\n"
        << "ServerCharSet=\n"
        << "SQLDialect=3\n"
        << "BlobSize=-1\n"
        << "CommitRetain=False\n"
        << "WaitOnLocks=True\n"
        << "ErrorResourceFile=\n"
        << "LocaleCode=0000\n"
        << "Interbase TransIsolation=ReadCommited\n"
        << "Trim Char=False\n";
    if (!ini) throw db::DbError("cannot write " + file.string());
}

} // namespace vornel::support
