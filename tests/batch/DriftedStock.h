#pragma once

#include "tests/support/DriftedStock.h"

#include <map>
#include <string>
#include <vector>

namespace vornel::test {

// Every user table's rows (sorted) and every view's name, UTF-8.
using DatabaseContents = std::map<std::string, std::vector<std::vector<std::string>>>;
DatabaseContents contents(TestDatabase& database);

// Each quantity a correction may write, by "product,table,warehouse,column" (warehouse
// empty for the product master), as decimal text, empty for null.
std::map<std::string, std::string> quantities(TestDatabase& database);

} // namespace vornel::test
