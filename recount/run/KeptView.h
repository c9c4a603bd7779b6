#pragma once

#include "recount/run/RecountContext.h"

#include "db/SqlConnection.h"
#include "db/Value.h"

#include <map>
#include <optional>

#include <string>

namespace vornel::recount {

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
