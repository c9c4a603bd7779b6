#pragma once

#include <optional>
#include <string>

namespace vornel::recount {

// A view as the catalogue holds it: its source, and the stamp this program left on it.
struct StoredView {
    std::string source;
    std::string stamp;
};

// One warehouse of a recount pass: its id (Big5), the name of the view the pass builds
// for it (the pass's prefix and the id), and that view as it stood when the pass's stage
// began (none when there was none, or it could not be read as text).
struct WarehousePass {
    std::string stockId;
    std::string viewName;
    std::optional<StoredView> storedView;
};

} // namespace vornel::recount
