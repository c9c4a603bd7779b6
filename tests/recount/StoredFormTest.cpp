#include "recount/StoredForm.h"

#include <gtest/gtest.h>

using namespace vornel::recount;

// What the server stores when a text is written into a numeric column, as measured on
// Firebird 3: exact numbers round half away from zero on the first dropped digit.
TEST(StoredForm, MatchesTheServersConversion) {
    const ColumnForm numeric3{ColumnForm::Kind::Exact, 3, false};
    const ColumnForm integer{ColumnForm::Kind::Exact, 0, false};
    const ColumnForm dbl{ColumnForm::Kind::Approximate, 0, false};
    struct Case { const char* text; ColumnForm form; std::optional<std::string> stored; };
    for (const auto& c : {Case{"1.0625", numeric3, "1.063"}, Case{"-1.0625", numeric3, "-1.063"},
                          Case{"1.0624999", numeric3, "1.062"}, Case{"999.9995", numeric3, "1000"},
                          Case{"5.55111512312578e-17", numeric3, "0"}, Case{"-0.0004", numeric3, "0"},
                          Case{"12.5", integer, "13"}, Case{"-12.5", integer, "-13"},
                          Case{"7", numeric3, "7"}, Case{"0.30000000000000004", dbl, "0.3"},
                          Case{"", numeric3, std::nullopt}, Case{"abc", numeric3, std::nullopt},
                          Case{"1.5", ColumnForm{}, std::nullopt}}) {
        EXPECT_EQ(storedForm(c.text, c.form), c.stored) << c.text;
    }
}
