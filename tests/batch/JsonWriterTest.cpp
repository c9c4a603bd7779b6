/*
 * Runs short chains of JsonWriter calls against a string stream and compares the whole output byte
 * for byte, indentation and final newline included. Each row carries its calls as a function, so a
 * single test body serves the whole table.
 */
#include "batch/report/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using vornel::batch::JsonWriter;

namespace {

struct WriterCase {
    const char* name;
    std::function<void(JsonWriter&)> write;
    std::string expected;
};

// The suite is instantiated without a name generator, so its tests are numbered; this name,
// printed as the parameter, tells which row failed.
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class JsonWriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(JsonWriterTest, WritesTheExpectedBytes) {
    std::ostringstream out;
    {
        // The inner scope ends the writer before the stream is read, so whatever it writes on
        // destruction is part of the comparison.
        JsonWriter json(out);
        GetParam().write(json);
    }
    EXPECT_EQ(out.str(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWriterTest,
    ::testing::Values(
        WriterCase{"EmptyContainers",
                   [](JsonWriter& j) { j.beginObject().key("a").beginArray().endArray().endObject(); },
                   "{\n  \"a\": []\n}\n"},
        WriterCase{"Nesting",
                   [](JsonWriter& j) {
                       // Indentation is two spaces for each open container: "x" lies inside three
                       // of them and starts after six spaces.
                       j.beginObject().key("n").integer(-3).key("l").beginArray();
                       j.boolean(true).null().beginObject().key("x").rawNumber("1.5").endObject();
                       j.endArray().endObject();
                   },
                   "{\n  \"n\": -3,\n  \"l\": [\n    true,\n    null,\n    {\n      \"x\": 1.5\n    }\n  ]\n}\n"},
        // Quotes, backslashes and control characters escaped; UTF-8 passed as it is.
        WriterCase{"Escapes", [](JsonWriter& j) { j.string("a\"b\\c\n\r\t\x01 茶"); },
                   "\"a\\\"b\\\\c\\n\\r\\t\\u0001 茶\"\n"},
        WriterCase{"Big5IdWithUnicodeForm",
                   [](JsonWriter& j) { j.beginObject().id("product", "\xAB\x7E").endObject(); },
                   "{\n  \"product\": \"" "\xE5\x93\x81" "\",\n  \"product_bytes\": null\n}\n"},
        // Big5 with no Unicode form: the bytes give the id back.
        WriterCase{"Big5IdWithoutUnicodeForm",
                   [](JsonWriter& j) { j.beginObject().id("product", "P\x81\x40X").endObject(); },
                   "{\n  \"product\": \"P\xEF\xBF\xBDX\",\n  \"product_bytes\": \"50814058\"\n}\n"},
        // No id (the product master's warehouse) is both members null; the empty id is an id.
        WriterCase{"OptionalIds",
                   [](JsonWriter& j) {
                       j.beginObject().optionalId("warehouse", std::nullopt).optionalId("empty", std::string());
                       // A present id gets the same two members as from id(). The bytes P, 0x81,
                       // 0x40, X appear in hex as "50814058", while in the text the middle pair is
                       // a single U+FFFD, from which they could not be recovered.
                       j.optionalId("product", std::string("P\x81\x40X")).endObject();
                   },
                   "{\n  \"warehouse\": null,\n  \"warehouse_bytes\": null,\n  \"empty\": \"\",\n  \"empty_bytes\": "
                   "null,\n  \"product\": \"P\xEF\xBF\xBDX\",\n  \"product_bytes\": \"50814058\"\n}\n"}));

} // namespace
