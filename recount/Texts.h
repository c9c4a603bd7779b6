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

// A fixed text given in UTF-8, converted once.
std::string big5(const char* utf8);

} // namespace vornel::recount::texts
