#pragma once

#include <optional>
#include <string>

namespace vornel::recount {

// What a correction works on: every product, or one product by its id (Big5 bytes as the
// database holds them).
struct RunScope {
    std::optional<std::string> product;

    static RunScope allProducts() { return {}; }
    static RunScope oneProduct(std::string id) { return {std::move(id)}; }
    bool singleProduct() const { return product.has_value(); }
};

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
