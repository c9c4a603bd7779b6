#pragma once

#include "db/SqlConnection.h"
#include "recount/RunProgress.h"

#include <string>
#include <string_view>
#include <vector>

namespace vornel::recount {

// A stage's walk through the warehouse list as its progress sees it, the same for the
// correction's passes and the check's sums: how many are listed and recounted, then each
// warehouse as it comes. A stop asked for through the progress stops the walk at the next
// warehouse: the connection is cancelled, so the next statement fails as cancelled.
class WarehouseWalk {
public:
    // `ids`: the listed warehouses' ids, in list order.
    WarehouseWalk(RunProgress& progress, db::SqlConnection& connection, const std::vector<std::string>& ids);

    // Warehouse `id` ("ID:name" in `idAndName`) comes next.
    void enter(const std::string& id, std::string_view idAndName);

private:
    RunProgress& progress_;
    db::SqlConnection& connection_;
};

} // namespace vornel::recount
