/*
 * Turns the exception now being handled into advice or a Chinese message by rethrowing it inside a
 * local try and sorting it by type. The two public functions swallow what they rethrow, so the
 * caller's own handling goes on, and return an empty string when no exception is active or its
 * kind is not one they know.
 */
#include "app/StartUpFailures.h"

#include "db/ConnectionDefinition.h"
#include "db/DbError.h"

#include <ibase.h>

#include <exception>

namespace vornel::app {
namespace {

QString fileName(const std::filesystem::path& file) { return QString::fromStdString(file.string()); }

} // namespace

std::string missingDefinitionAdvice() {
    try {
        if (std::exception_ptr failure = std::current_exception()) std::rethrow_exception(failure);
    } catch (const db::DefinitionFileMissing& missing) {
        db::DefinitionFilePlaces places = db::definitionFilePlaces();
        // A file other than the one the usual search picks is put down as named by the caller, so
        // that the advice is given for that one.
        if (missing.file() != db::chooseDefinitionFile(places)) {
            places.named = missing.file();
            places.namedBy = "the caller";
        }
        return db::missingDefinitionAdvice(places);
    } catch (...) {
    }
    return {};
}

QString definitionFailureInChinese(const std::filesystem::path& definitionFile) {
    try {
        if (std::exception_ptr failure = std::current_exception()) std::rethrow_exception(failure);
    } catch (const db::DefinitionFileMissing& missing) {
        return QStringLiteral("找不到連線定義檔 %1。").arg(fileName(missing.file()));
    } catch (const db::DbError& e) {
        // The data layer tells a missing section by its text alone.
        const std::string noSection = "Missing DriverName property: " + definitionFile.string() + " has no [" +
                                      db::kConnectionName + "] section";
        // Compared letter for letter, so a change to the data layer's wording would make this case
        // fall through.
        if (e.engineCodes().empty() && e.what() == noSection)
            return QStringLiteral("連線定義檔 %1 中沒有 [%2] 區段。")
                .arg(fileName(definitionFile), QString::fromLatin1(db::kConnectionName));
        if (e.hasCode(isc_login))
            return QStringLiteral("資料庫拒絕登入:請檢查連線定義檔 %1 中的 User_Name 與 Password。")
                .arg(fileName(definitionFile));
    } catch (...) {
    }
    return {};
}

} // namespace vornel::app
