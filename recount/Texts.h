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

// The roll-ups' progress lines, plain ASCII.
inline constexpr const char* kQtyReset2 = "QTY RESET2...!";
inline constexpr const char* kQty1 = "QTY ...1 !";
inline constexpr const char* kQty2 = "QTY ...2 !";
inline constexpr const char* kQty3 = "QTY ...3 !";
inline constexpr const char* kQty51 = "QTY ...51 !";
inline constexpr const char* kQty6 = "QTY ...6 !";
inline constexpr const char* kQtyReset = "QTY RESET...!";
inline constexpr const char* kBeforeQtyReset = "BEFORE_QTY RESET...!";
inline constexpr const char* kTempFileReset = "TEMP FILE RESET...!";

// A fixed text given in UTF-8, converted once.
std::string big5(const char* utf8);

} // namespace vornel::recount::texts
