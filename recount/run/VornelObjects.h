#pragma once

#include "db/SqlConnection.h"

#include <functional>
#include <string>
#include <vector>

namespace vornel::recount {

// What this program leaves in a store's database: the recount views it made (those that
// carry its stamp; a view of the same name made by another program stays) and the claim
// table.
struct VornelObjects {
    std::vector<std::string> views; // as the catalogue names them
    bool claimTable = false;
};

VornelObjects findVornelObjects(db::SqlConnection& connection);

// Drops `objects` under the claim, so that no run is using them: refused, naming the
// holder, while a correction, an undo or another removal runs. `dropped` is told each
// object once it is gone.
void removeVornelObjects(db::SqlConnection& connection, const VornelObjects& objects,
                         const std::function<void(const std::string&)>& dropped);

} // namespace vornel::recount
