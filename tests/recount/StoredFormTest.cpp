#include "recount/numbers/StoredForm.h"

#include <gtest/gtest.h>

using namespace vornel::recount;

// Exact columns round as Quantity does (its tests hold the server's results); floating
// columns keep 15 significant digits; an unknown form is left to the server.
TEST(StoredForm, MatchesTheServersConversion) {
    const ColumnForm numeric3{ColumnForm::Kind::Exact, 3, false};
    const ColumnForm integer{ColumnForm::Kind::Exact, 0, false};
    const ColumnForm dbl{ColumnForm::Kind::Approximate, 0, false};
    struct Case { const char* text; ColumnForm form; std::optional<std::string> stored; };
    for (const auto& c : {Case{"1.0625", numeric3, "1.063"}, Case{"12.5", integer, "13"},
                          Case{"0.30000000000000004", dbl, "0.3"},
                          Case{"", numeric3, std::nullopt}, Case{"abc", numeric3, std::nullopt},
                          Case{"1.5", ColumnForm{}, std::nullopt}}) {
        EXPECT_EQ(storedForm(c.text, c.form), c.stored) << c.text;
    }
}
