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

// One warehouse of a recount pass: its id (Big5) and the name of the view the pass
// builds for it (the pass's prefix and the id).
struct WarehousePass {
    std::string stockId;
    std::string viewName;
};

} // namespace vornel::recount
