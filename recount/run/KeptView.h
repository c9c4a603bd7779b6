#pragma once

#include "recount/run/RecountContext.h"

#include "db/Value.h"

#include <string>

namespace vornel::recount {

// A pass's view is the same statement run after run. Dropping and creating it again costs
// two commits of metadata, more than a warehouse's writes, so a view this program created
// is stamped (its comment) with the text it was created from and the text the server
// stored; a later pass whose view would be the same keeps it.

// Whether the view `name` (as the catalogue holds it) exists, was created from exactly
// `definition` and is unchanged since. Any failure to tell counts as no.
bool viewIsCurrent(RecountContext& context, const std::string& name, const db::Lines& definition);

// Creates the view from `definition` and stamps it, in one transaction.
void createStampedView(RecountContext& context, const std::string& name,
                       const db::Lines& definition);

} // namespace vornel::recount
