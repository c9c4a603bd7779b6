#include "recount/CorrectionRun.h"

#include "db/TextCodec.h"

#include "recount/RecountPass.h"
#include "recount/CorrectionClaim.h"
#include "recount/FailurePlace.h"
#include "recount/RollUps.h"
#include "recount/SplitReturnProbe.h"
#include "recount/Statements.h"
#include "recount/Texts.h"
#include "recount/WarehouseLoop.h"

namespace vornel::recount {

std::string CorrectionRun::rollUpPlace(const char* kind) const {
    std::string place = std::string(kind) + " roll-up";
    if (context_.singleProductMode())
        place += ", product '" + db::utf8FromBig5(context_.state.targetProduct) + "'";
    return place;
}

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
    recountEachWarehouse(context_, sql::kLentViewPrefix, RecountLent, "lent pass");
    window.logLine(texts::pleaseWait());
    window.beginStage(Stage::LentRollUp);
    if (context_.singleProductMode()) {
        at(rollUpPlace("lent"), [&] { rollUpLentOneProduct(context_); });
        window.requestClose();
    } else {
        at(rollUpPlace("lent"), [&] { rollUpLentAllProducts(context_); });
    }
}

void CorrectionRun::onHand() {
    CorrectionClaim claim(context_.db.connection());
    WindowOps& window = context_.window;
    window.beginStage(Stage::ScrapCleanUp);
    at("scrap clean-up", [&] { context_.db.statements().run({sql::kDeleteProductlessScrap}); });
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
}

} // namespace vornel::recount
