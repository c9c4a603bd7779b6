/*
 * Carries out a stock correction as a chain of timed stages on one connection, which prepare
 * opens. beginOnHand claims the database, opens the journal and clears scrap lines; lent and
 * finishOnHand each recount the warehouses and then roll the balances up. The passes and roll-ups
 * share writer_, which records into the journal for as long as the OnHandCorrection holding it
 * lives. result can be asked at any point, also after a failure.
 */
#include "recount/run/CorrectionRun.h"

#include "db/DbError.h"
#include "db/TextCodec.h"

#include "recount/numbers/StoredForm.h"
#include "recount/run/WarehousePasses.h"
#include "recount/CorrectionClaim.h"
#include "recount/FailurePlace.h"
#include "recount/journal/Journal.h"
#include "recount/run/DuplicateBalanceRows.h"
#include "recount/run/RollUps.h"
#include "recount/RecountError.h"
#include "recount/journal/RunJournalHeader.h"
#include "recount/run/ScrapCleanUp.h"
#include "recount/sql/SplitReturnProbe.h"
#include "recount/sql/CatalogueStatements.h"
#include "recount/sql/RollUpStatements.h"
#include "recount/Texts.h"
#include "recount/run/WarehouseLoop.h"

#include <utility>

namespace vornel::recount {

// Gives for instance "lent roll-up, product 'P1'". The scope holds the id in Big5, while the
// message is UTF-8.
std::string CorrectionRun::rollUpPlace(const char* kind) const {
    std::string place = std::string(kind) + " roll-up";
    if (context_.scope.singleProduct())
        place += ", product '" + db::utf8FromBig5(context_.scope.productId()) + "'";
    return place;
}

CorrectionRun::CorrectionRun(db::Database& db, RunScope scope, RunProgress& progress, RunLog& log)
    : context_{db, std::move(scope), progress, log}, writer_(db) {}

void connectAtStartUp(db::SqlConnection& connection) {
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
    // Reset first, so that a start-up that fails does not leave an earlier answer standing.
    context_.splitReturns = false;
    connectAtStartUp(context_.db.connection());
    db::SqlConnection& connection = context_.db.connection();
    // Catalogue reads every warehouse's pass makes: prepared once, not per warehouse.
    for (const std::string& text : {std::string(kColumnForm), noStockProductIds(), std::string(kViewLookup)})
        connection.keepPrepared(text);
    try {
        // The probe only needs to know whether a statement returns any row.
        context_.splitReturns = returnsAreSplit([&](std::string_view sql) {
            return connection.execute(sql, {}, 1).rowCount() > 0;
        });
    } catch (...) {
        rethrowAt("start-up (split-return probe)");
    }
}

void CorrectionRun::enterStage(Stage stage) {
    // Has to come before the new entry is added, because closeStage writes its time into the last
    // one.
    closeStage();
    result_.stageTimes.push_back({stage, {}});
    stageStarted_ = std::chrono::steady_clock::now();
    // A stop asked for between stages ends the run before the next one writes.
    if (context_.progress.stopRequested()) context_.db.connection().cancel();
    context_.progress.beginStage(stage);
}

void CorrectionRun::closeStage() {
    // Does nothing when no stage is open, so the first enterStage of a run can call it too.
    if (!stageStarted_) return;
    result_.stageTimes.back().took = std::chrono::steady_clock::now() - *stageStarted_;
    stageStarted_.reset();
}

void CorrectionRun::lent() {
    // The lent correction may run on its own: its writes' transaction ends with it.
    struct EndGroups {
        // A destructor does this so that the transaction also ends when a pass or the roll-up
        // throws.
        BalanceWriter& writer;
        ~EndGroups() { writer.endGroups(); }
    } endGroups{writer_};
    // Starts from an empty catalogue, so that nothing kept from an earlier correction is used.
    context_.catalogue = {};
    enterStage(Stage::LentPasses);
    recountEachWarehouse(context_, writer_, kLentViewPrefix, recountLent, "lent pass");
    context_.log.line(texts::pleaseWait());
    enterStage(Stage::LentRollUp);
    try {
        if (context_.scope.singleProduct())
            rollUpLentOneProduct(context_, writer_);
        else
            rollUpLentAllProducts(context_, writer_);
    } catch (...) {
        rethrowAt(rollUpPlace("lent"));
    }
}

std::unique_ptr<JournalWriter> CorrectionRun::openJournal() {
    if (!journalSettings_) return nullptr;
    const bool one = context_.scope.singleProduct();
    auto journal = std::make_unique<JournalWriter>(
        *journalSettings_, runJournalHeader(context_.db.connection(), one ? "one product" : "all products",
                                            one ? db::utf8FromBig5(context_.scope.productId()) : ""));
    // Noted as soon as the file exists, so that result can find the journal of a run that fails
    // later.
    result_.journalFile = journal->file();
    return journal;
}

OnHandCorrection::OnHandCorrection(BalanceWriter& writer, std::unique_ptr<CorrectionClaim> claim,
                                   std::unique_ptr<JournalWriter> journal)
    : writer_(&writer), claim_(std::move(claim)), journal_(std::move(journal)) {
    writer_->journalInto(journal_.get());
}

// The writer's pointer to the journal stays valid, as the move hands over ownership and leaves the
// JournalWriter where it is. The null writer_ stops the emptied object's destructor from detaching
// that journal.
OnHandCorrection::OnHandCorrection(OnHandCorrection&& other) noexcept
    : writer_(std::exchange(other.writer_, nullptr)),
      claim_(std::move(other.claim_)),
      journal_(std::move(other.journal_)) {}

OnHandCorrection::~OnHandCorrection() {
    if (!writer_) return;
    // The journal is this correction's: a later run without one must not write into it.
    writer_->journalInto(nullptr);
    // The members are destroyed after this body in reverse order of declaration: the journal
    // first, then the claim, so the database stays claimed until the journal is closed.
    writer_->endGroups();
}

OnHandCorrection CorrectionRun::beginOnHand() {
    result_ = {};
    context_.catalogue = {};
    stageStarted_.reset();
    // Held locally at first: if the duplicate check below throws, the claim is given back and no
    // journal has been opened.
    auto claim = std::make_unique<CorrectionClaim>(context_.db.connection());
    // The all-products roll-up cannot place a total over two rows of one pair: refused
    // before anything is written, not half-way.
    if (!context_.scope.singleProduct()) {
        const auto pairs = findDuplicateBalanceRows(context_.db.connection());
        if (!pairs.empty()) throw RecountError(duplicateBalanceRowsText(pairs));
    }
    // From here on a throw also detaches the journal from the writer, through the destructor of
    // correction.
    OnHandCorrection correction(writer_, std::move(claim), openJournal());
    enterStage(Stage::ScrapCleanUp);
    try {
        // These deletes do not go through writer_, so the journal is passed in directly; it is
        // null when no settings were given.
        deleteProductlessScrap(context_.db, correction.journal_.get());
    } catch (...) {
        rethrowAt("scrap clean-up");
    }
    return correction;
}

void CorrectionRun::finishOnHand(OnHandCorrection& correction) {
    enterStage(Stage::OnHandPasses);
    // Assigned only once the loop has returned, so a pass that throws leaves the count as
    // beginOnHand reset it.
    result_.warehousesRecounted =
        recountEachWarehouse(context_, writer_, kOnHandViewPrefix, recountOnHand, "on-hand pass");
    context_.log.line(texts::pleaseWait());
    enterStage(Stage::OnHandRollUp);
    try {
        if (context_.scope.singleProduct())
            rollUpOnHandOneProduct(context_, writer_);
        else
            rollUpOnHandAllProducts(context_, writer_);
    } catch (...) {
        rethrowAt(rollUpPlace("on-hand"));
    }
    // No further stage follows to close this one; left open, its time would go on growing with
    // each call of result.
    closeStage();
    if (correction.journal_) correction.journal_->complete();
    result_.completed = true;
}

void CorrectionRun::correct() {
    // Held across all three steps, so the lent writes are journaled as well; lent called with no
    // such object alive journals nothing.
    OnHandCorrection correction = beginOnHand();
    lent();
    finishOnHand(correction);
}

RunResult CorrectionRun::result() const {
    // Works on a copy, so asking in the middle of a run does not fix the open stage's time.
    RunResult result = result_;
    result.server = context_.db.connection().serverVersion();
    // A stage a failure ended took until now.
    if (stageStarted_) result.stageTimes.back().took = std::chrono::steady_clock::now() - *stageStarted_;
    // The journal is read again at each call. A JournalError becomes text in the result, so the
    // rest of it still reaches the caller.
    if (result.journalFile) {
        try {
            result.changes = tallyJournal(*result.journalFile);
        } catch (const JournalError& e) {
            result.journalUnread = e.what();
        }
    }
    return result;
}

} // namespace vornel::recount
