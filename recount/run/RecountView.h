#pragma once

#include "recount/FailurePlace.h"
#include "recount/run/RecountContext.h"
#include "recount/sql/ViewBuilder.h"

#include "db/SqlConnection.h"
#include "db/Value.h"

#include <map>
#include <optional>

#include <string>

namespace vornel::recount {

// The view a pass builds for one warehouse, and the steps that make it.

// Makes the warehouse's view hold `definition`, unless a view this program created from
// the same definition is there unchanged: the drop, whose failure goes to `failures`, then
// the create, whose failure is returned.
std::exception_ptr makeRecountView(RecountContext& context, const WarehousePass& pass,
                                   const db::Lines& definition, StageFailures& failures);

// How a failure of a step on the view names it: "dropping view \"VIEW_W1\"".
std::string viewStepPlace(const WarehousePass& pass, const char* step);

// Looks the current view name up in the view catalogue and drops the view when found.
void dropRecountView(RecountContext& context, const WarehousePass& pass);

// A pass's view is the same statement run after run. Dropping and creating it again costs
// two commits of metadata, more than a warehouse's writes, so a view this program created
// is stamped (its comment) with the text it was created from and the text the server
// stored; a later pass whose view would be the same keeps it.

// The views whose catalogue names start with `prefix`, by name (trailing blanks cut), read
// in `query`'s transaction: one read for a whole stage rather than one per warehouse. A
// view whose source is too long to read as text is left out, and so made again.
std::map<std::string, StoredView> readStoredViews(const db::SqlConnection::QueryFn& query,
                                                  const std::string& prefix);

// Whether `stored` was created from exactly `definition` and is unchanged since.
bool viewIsCurrent(const std::optional<StoredView>& stored, const db::Lines& definition);

// Creates the view from `definition` and stamps it, in one transaction.
void createStampedView(RecountContext& context, const std::string& name,
                       const db::Lines& definition);

} // namespace vornel::recount
