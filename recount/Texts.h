#pragma once

#include <string>

namespace vornel::recount::texts {

// The program's fixed operator texts, as the Big5 bytes that the log and the database
// receive.
const std::string& productLabel();  // "品號:"
const std::string& quantityLabel(); // "  數量:"
const std::string& rowErrorPrefix(); // "1品號:"
const std::string& pleaseWait();    // "請稍待3-6分鐘,視主機速度而定...!"
const std::string& stageDone();     // "階段作業完成...!"

// The roll-ups' progress lines, plain ASCII: the system's own log lines, byte for byte, at
// the steps of the roll-up where it has always written them (the numbers are its own).
// Every product, on hand: product totals set to 0 (1), each warehouse's balances added
// (2), balances of products that keep no stock zeroed (3), their totals zeroed (5.1),
// standard cost from the bill of materials (6). The correction does that work in fewer
// statements and logs the lines in the same order.
inline constexpr const char* kZeroTotalsLine = "QTY ...1 !";
inline constexpr const char* kAddWarehousesLine = "QTY ...2 !";
inline constexpr const char* kZeroNoStockBalancesLine = "QTY ...3 !";
inline constexpr const char* kZeroNoStockTotalsLine = "QTY ...51 !";
inline constexpr const char* kStandardCostLine = "QTY ...6 !";
// One product: its lent total (lent roll-up); its on-hand total, then its opening-balance
// total, then the end of its on-hand roll-up.
inline constexpr const char* kOneProductLentTotalLine = "QTY RESET2...!";
inline constexpr const char* kOneProductOnHandTotalLine = "QTY RESET...!";
inline constexpr const char* kOneProductBeforeTotalLine = "BEFORE_QTY RESET...!";
inline constexpr const char* kOneProductRollUpEndLine = "TEMP FILE RESET...!";

// A fixed text given in UTF-8, converted once.
std::string big5(const char* utf8);

} // namespace vornel::recount::texts
