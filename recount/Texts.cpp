/*
 * Converts each operator text from UTF-8 on its first use and keeps it in a function-local static,
 * so later calls return the same bytes. The literals must reach the compiler as UTF-8, or the
 * conversion gets wrong input.
 */
#include "recount/Texts.h"

#include "db/TextCodec.h"

namespace vornel::recount::texts {

std::string big5(const char* utf8) { return db::big5FromUtf8(utf8); }

const std::string& productLabel() {
    static const std::string text = big5("品號:");
    return text;
}
const std::string& quantityLabel() {
    static const std::string text = big5("  數量:");
    return text;
}
const std::string& rowErrorPrefix() {
    static const std::string text = big5("1品號:");
    return text;
}
const std::string& pleaseWait() {
    static const std::string text = big5("請稍待3-6分鐘,視主機速度而定...!");
    return text;
}
const std::string& stageDone() {
    static const std::string text = big5("階段作業完成...!");
    return text;
}

} // namespace vornel::recount::texts
