#pragma once

#include "tests/support/TestDatabase.h"

#include <map>
#include <string>
#include <vector>

namespace vornel::test {

// A stock database whose stored balances have drifted from its documents: three
// warehouses, one of them with "/" (not recounted); a product that keeps no stock and is
// costed from its bill of materials; lending lines; a total that needs rounding; split
// sales returns; a balance row in an unlisted warehouse; a scrap line without product.
void fillDriftedStock(TestDatabase& database);

// Every user table's rows (sorted) and every view's name, UTF-8.
using DatabaseContents = std::map<std::string, std::vector<std::vector<std::string>>>;
DatabaseContents contents(TestDatabase& database);

// Each quantity a correction may write, by "product,table,warehouse,column" (warehouse
// empty for the product master), as decimal text, empty for null.
std::map<std::string, std::string> quantities(TestDatabase& database);

} // namespace vornel::test
