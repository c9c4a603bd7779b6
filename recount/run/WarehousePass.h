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
// for it (the pass's prefix and the id), that name as the server's catalogue holds it,
// and that view as it stood when the pass's stage began (none when there was none, or it
// could not be read as text). Metadata is stored as Unicode, which refuses raw Big5 bytes
// in a name, so the catalogue holds the same text in UTF-8 (unchanged for ASCII ids).
struct WarehousePass {
    std::string stockId;
    std::string viewName;
    std::string catalogueName;
    std::optional<StoredView> storedView;
};

} // namespace vornel::recount
