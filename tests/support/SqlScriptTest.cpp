/*
 * Pins down how splitSqlScript cuts a script into statements.
 */
#include "support/SqlScript.h"

#include <gtest/gtest.h>

using namespace vornel::support;

TEST(SqlScript, SplitsAtSemicolonsOutsideLiteralsAndComments) {
    auto statements = splitSqlScript("-- a comment; not a statement\n"
                                     "INSERT INTO T VALUES ('a;b');\n  \n"
                                     "INSERT INTO T VALUES ('it''s') -- trailing; comment\n;");
    ASSERT_EQ(statements.size(), 2u);
    // The comment goes but its newline stays; the last semicolon adds no empty statement.
    EXPECT_EQ(statements[0], "\nINSERT INTO T VALUES ('a;b')");
    EXPECT_EQ(statements[1], "\n  \nINSERT INTO T VALUES ('it''s') \n");
}
