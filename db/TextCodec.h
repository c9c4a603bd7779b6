#pragma once

#include "db/Failure.h"

#include <string>
#include <string_view>

namespace vornel::db {

// The database holds Big5 (code page 950) bytes and no connection character set is
// declared, so values travel as raw bytes. Conversion happens only where text meets a
// person (display) or comes from one (command line), and for the program's fixed texts.

class EncodingError : public Failure {
public:
    using Failure::Failure;
};

// UTF-8 to Big5; throws EncodingError when a character has no Big5 form.
std::string big5FromUtf8(std::string_view utf8);

// Big5 to UTF-8 for display; bytes that are not Big5 become U+FFFD.
std::string utf8FromBig5(std::string_view big5);

} // namespace vornel::db
