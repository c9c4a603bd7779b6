/*
 * Drives one correction from opening the database to the last roll-up. prepare has to come first:
 * it opens the connection and sets the split-return flag and the target product in the run state.
 * onHand then takes the claim, opens a journal if one was asked for, and goes through scrap
 * clean-up, the lent correction, the on-hand passes and the roll-up in that order. The corrections
 * share context_, which carries the journal while the lent part runs inside onHand too.
 */
#include "recount/CorrectionRun.h"

#include "db/DatabaseIdentity.h"
#include "db/DbError.h"
#include "db/TextCodec.h"

#include "recount/RecountPass.h"
#include "recount/CorrectionClaim.h"
#include "recount/FailurePlace.h"
#include "recount/Journal.h"
#include "recount/RollUps.h"
#include "recount/ScrapCleanUp.h"
#include "recount/SplitReturnProbe.h"
#include "recount/Statements.h"
#include "recount/Texts.h"
#include "recount/WarehouseLoop.h"

namespace vornel::recount {

// Gives "lent roll-up, product 'A1'" in single-product mode and plain "lent roll-up" otherwise.
// The product is held as Big5 bytes, hence the conversion for the message.
std::string CorrectionRun::rollUpPlace(const char* kind) const {
    std::string place = std::string(kind) + " roll-up";
    if (context_.singleProductMode())
        place += ", product '" + db::utf8FromBig5(context_.state.targetProduct) + "'";
    return place;
}

CorrectionRun::CorrectionRun(db::Database& db, RunState& state, const CommandLine& commandLine,
                             WindowOps& window)
    : context_{db, state, commandLine, window} {}

void CorrectionRun::connect() {
    db::SqlConnection& connection = context_.db.connection();
    try {
        connection.open();
    } catch (const db::DbError& e) {
        // Only the server and the client library give codes; a failure of the definition
        // file itself keeps its own message, which names the file.
        if (e.engineCodes().empty()) throw;
        std::string database = connection.params().get("Database").value_or("");
        std::rethrow_exception(withMessage(std::current_exception(),
                                           "start-up (connecting to " + database + "): " + e.what()));
    }
}

void CorrectionRun::prepare() {
    RunState& state = context_.state;
    // Cleared before connecting, so a failed connection or probe leaves 0 and not the value of an
    // earlier run.
    state.splitReturnFlag = 0;
    connect();
    db::SqlConnection& connection = context_.db.connection();
    at("start-up (split-return probe)", [&] {
        state.splitReturnFlag = splitReturnFlag([&](std::string_view sql) {
            return connection.execute(sql, {}, 1).rowCount() > 0;
        });
    });
    state.targetProduct = context_.commandLine.firstArgument;
}

// Takes no claim and opens no journal itself; within onHand it runs under the ones held there.
void CorrectionRun::lent() {
    WindowOps& window = context_.window;
    window.beginStage(Stage::LentPasses);
    context_.state.cutOffDate = sql::kCutOffDate;
    recountEachWarehouse(context_, sql::kLentViewPrefix, RecountLent, "lent pass");
    window.logLine(texts::pleaseWait());
    window.beginStage(Stage::LentRollUp);
    if (context_.singleProductMode()) {
        at(rollUpPlace("lent"), [&] { rollUpLentOneProduct(context_); });
        // Within onHand this request comes before the on-hand passes, and onHand makes it again at
        // its own end.
        window.requestClose();
    } else {
        at(rollUpPlace("lent"), [&] { rollUpLentAllProducts(context_); });
    }
}

// Returns null until journalTo has been called. Run id, start time and front end are left unset
// here because the JournalWriter constructor fills them in.
std::unique_ptr<JournalWriter> CorrectionRun::openJournal() {
    if (!journalSettings_) return nullptr;
    db::SqlConnection& connection = context_.db.connection();
    connection.open();
    JournalHeader header;
    header.mode = context_.singleProductMode() ? "one product" : "all products";
    if (context_.singleProductMode()) header.product = db::utf8FromBig5(context_.state.targetProduct);
    header.database = connection.params().get("Database").value_or("");
    header.databaseIdentity = db::identifyDatabase(connection);
    header.version = VORNEL_VERSION;
    auto journal = std::make_unique<JournalWriter>(*journalSettings_, std::move(header));
    journalFile_ = journal->file();
    return journal;
}

// The locals go in reverse order, after a failure too: the context's journal pointer is cleared,
// then the journal is closed, then the claim is released. Another order of declaration could leave
// the pointer on a destroyed writer.
void CorrectionRun::onHand() {
    CorrectionClaim claim(context_.db.connection());
    std::unique_ptr<JournalWriter> journal = openJournal();
    context_.journal = journal.get();
    // The journal is the run's: a later run without one must not write into it.
    struct Detach {
        RecountContext& context;
        ~Detach() { context.journal = nullptr; }
    } detach{context_};
    WindowOps& window = context_.window;
    window.beginStage(Stage::ScrapCleanUp);
    at("scrap clean-up", [&] { deleteProductlessScrap(context_.db, context_.journal); });
    window.clickSpeedButton1([this] { lent(); });
    window.beginStage(Stage::OnHandPasses);
    context_.state.cutOffDate = sql::kCutOffDate;
    recountEachWarehouse(context_, sql::kOnHandViewPrefix, RecountOnHand, "on-hand pass");
    window.logLine(texts::pleaseWait());
    window.beginStage(Stage::OnHandRollUp);
    if (context_.singleProductMode()) {
        at(rollUpPlace("on-hand"), [&] { rollUpOnHandOneProduct(context_); });
        window.requestClose();
    } else {
        at(rollUpPlace("on-hand"), [&] { rollUpOnHandAllProducts(context_); });
    }
    // Reached only when no step above threw; otherwise the journal header keeps "completed: no".
    if (journal) journal->complete();
}

} // namespace vornel::recount
