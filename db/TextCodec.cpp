#include "db/TextCodec.h"

#include <cerrno>
#include <iconv.h>

namespace vornel::db {
namespace {

// One conversion descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw EncodingError(std::string("no converter from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts; on an invalid or unconvertible sequence calls onBad(in, left) which
    // returns how many input bytes to skip after appending its replacement to out.
    template <typename OnBad>
    std::string convert(std::string_view input, OnBad onBad) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.reserve(input.size() * 2 + 4);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[512];
        while (inLeft > 0) {
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            size_t rc = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buffer, static_cast<size_t>(o - buffer));
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                size_t skip = onBad(std::string_view(in, inLeft), out);
                in += skip;
                inLeft -= skip;
            }
        }
        return out;
    }

private:
    iconv_t cd_;
};

} // namespace

std::string big5FromUtf8(std::string_view utf8) {
    thread_local Converter toBig5("CP950", "UTF-8");
    return toBig5.convert(utf8, [](std::string_view rest, std::string&) -> size_t {
        throw EncodingError("text cannot be written in Big5: " +
                            std::string(rest.substr(0, 8)));
    });
}

std::string utf8FromBig5(std::string_view big5) {
    thread_local Converter fromBig5("UTF-8", "CP950");
    return fromBig5.convert(big5, [](std::string_view rest, std::string& out) -> size_t {
        out += "\xEF\xBF\xBD";
        // A lead byte with its trail byte is one character in Big5.
        unsigned char lead = static_cast<unsigned char>(rest[0]);
        return (lead >= 0x81 && lead <= 0xFE && rest.size() >= 2) ? 2 : 1;
    });
}

} // namespace vornel::db
