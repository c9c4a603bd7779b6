#pragma once

#include "db/Value.h"

#include <optional>
#include <string>

namespace vornel::recount {

// What a correction, a check or one of their statements works on: every product, or one
// product by its id (Big5 bytes as the database holds them). The one form of it from the
// command line to the statements.
struct RunScope {
    std::optional<std::string> product;

    static RunScope allProducts() { return {}; }
    static RunScope oneProduct(std::string id) { return {std::move(id)}; }
    bool singleProduct() const { return product.has_value(); }
    // The product of a single-product scope.
    const std::string& productId() const { return *product; }
    // The parameters a statement limited to the scope binds: the product's id, or none.
    db::Params productParams() const { return product ? db::Params{*product} : db::Params{}; }
};

} // namespace vornel::recount
