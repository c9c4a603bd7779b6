/*
 * Converts a UTF-8 product id to Big5, turning the codec's EncodingError into a UsageError that
 * quotes the id.
 */
#include "batch/options/ProductArgument.h"

#include "batch/options/Options.h"

#include "db/TextCodec.h"

namespace vornel::batch {

std::string big5Product(const std::string& utf8) {
    try {
        return db::big5FromUtf8(utf8);
    } catch (const db::EncodingError&) {
        throw UsageError("the product id \"" + utf8 + "\" cannot be written in Big5");
    }
}

} // namespace vornel::batch
