#pragma once

#include "tests/support/TestDatabase.h"

namespace vornel::test {

// The demo's store (scripts/demo/demo-data.sql), whose stored balances have drifted from
// its documents: three recounted warehouses and one with "/"; products that keep no stock,
// with and without a bill of materials; lending; a total that needs exact decimals; split
// sales returns; a balance row in an unlisted warehouse; a scrap line without a product;
// Big5 names and a Chinese product id.
void fillDriftedStock(TestDatabase& database);

} // namespace vornel::test
