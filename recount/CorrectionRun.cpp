#include "recount/CorrectionRun.h"

#include "recount/RecountPass.h"
#include "recount/RollUps.h"
#include "recount/SplitReturnProbe.h"
#include "recount/Statements.h"
#include "recount/Texts.h"
#include "recount/WarehouseLoop.h"

namespace vornel::recount {

CorrectionRun::CorrectionRun(db::Database& db, RunState& state, const CommandLine& commandLine,
                             WindowOps& window, WriteStrategy strategy)
    : context_{db, state, commandLine, window, strategy} {}

void CorrectionRun::prepare() {
    RunState& state = context_.state;
    state.splitReturnFlag = 0;
    db::SqlQuery& query = context_.db.statements();
    state.splitReturnFlag = splitReturnFlag([&](std::string_view sql) {
        query.close();
        query.clear();
        query.add(std::string(sql));
        query.open();
        return !query.isEmpty();
    });
    state.targetProduct = context_.commandLine.firstArgument;
}

void CorrectionRun::lent() {
    WindowOps& window = context_.window;
    window.beginStage(Stage::LentPasses);
    context_.state.cutOffDate = sql::kCutOffDate;
    recountEachWarehouse(context_, sql::kLentViewPrefix, RecountLent);
    window.logLine(texts::pleaseWait());
    window.beginStage(Stage::LentRollUp);
    if (context_.singleProductMode()) {
        rollUpLentOneProduct(context_);
        window.requestClose();
    } else {
        rollUpLentAllProducts(context_);
    }
}

void CorrectionRun::onHand() {
    WindowOps& window = context_.window;
    window.beginStage(Stage::ScrapCleanUp);
    context_.db.statements().run({sql::kDeleteProductlessScrap});
    window.clickSpeedButton1([this] { lent(); });
    window.beginStage(Stage::OnHandPasses);
    context_.state.cutOffDate = sql::kCutOffDate;
    recountEachWarehouse(context_, sql::kOnHandViewPrefix, RecountOnHand);
    window.logLine(texts::pleaseWait());
    window.beginStage(Stage::OnHandRollUp);
    if (context_.singleProductMode()) {
        rollUpOnHandOneProduct(context_);
        window.requestClose();
    } else {
        rollUpOnHandAllProducts(context_);
    }
}

} // namespace vornel::recount
