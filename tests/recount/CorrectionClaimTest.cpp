#include "recount/CorrectionClaim.h"

#include "recount/RecountError.h"
#include "support/DatabaseFile.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <unistd.h>

using namespace vornel;
using recount::CorrectionClaim;

namespace {

// The refusal a claim meets while this test process holds the claim as `activity`.
std::regex refusalBy(const std::string& activity) {
    return std::regex("Another " + activity +
                      " is running on this database \\(host [^,]+, process [^,]*recount_tests, "
                      "pid " + std::to_string(::getpid()) +
                      ", started [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\); "
                      "this one was not started");
}

// What a claim on `connection` says: its refusal, or "" when it got the claim.
std::string refusalOf(db::SqlConnection& connection) {
    try {
        CorrectionClaim claim(connection);
        return "";
    } catch (const recount::RecountError& e) {
        return e.what();
    }
}

class CorrectionClaimTest : public ::testing::Test {
protected:
    test::TestDatabase fixture{"claim"};
    db::SqlConnection first{fixture.definitionFile()};
    db::SqlConnection second{fixture.definitionFile()};
};

TEST_F(CorrectionClaimTest, SecondClaimIsRefusedNamingTheFirstUntilItEnds) {
    for (const std::string activity : {"correction", "undo"}) {
        std::optional<CorrectionClaim> held(std::in_place, first, activity);
        std::string refusal = refusalOf(second);
        EXPECT_TRUE(std::regex_match(refusal, refusalBy(activity))) << refusal;

        held.reset();
        EXPECT_EQ(refusalOf(second), "");
        // An ended claim names nobody.
        EXPECT_EQ(fixture.value("SELECT COUNT(*) FROM VORNEL_CLAIM WHERE STARTED IS NOT NULL"), "0");
    }
}

// The claim looks for its table and rows only when it cannot lock: whatever is missing,
// it is made again and the claim holds as before.
TEST_F(CorrectionClaimTest, MissingTableOrRowsAreMadeAgain) {
    struct Case {
        const char* missing;
        const char* statement;
    };
    for (const Case& c : {Case{"no holder row", "DELETE FROM VORNEL_CLAIM WHERE ID = 2"},
                          Case{"no lock row", "DELETE FROM VORNEL_CLAIM WHERE ID = 1"},
                          Case{"no rows", "DELETE FROM VORNEL_CLAIM"},
                          Case{"no table", "DROP TABLE VORNEL_CLAIM"}}) {
        { CorrectionClaim made(first); }
        fixture.connection().execute(c.statement);
        std::optional<CorrectionClaim> held(std::in_place, first);
        const std::string refusal = refusalOf(second);
        EXPECT_TRUE(std::regex_match(refusal, refusalBy("correction"))) << c.missing << ": " << refusal;
    }
}

// A killed program's attachment ends on the server, and its claim with it.
TEST_F(CorrectionClaimTest, ClaimEndsWithItsAttachment) {
    db::Value attachment = first.execute("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").at(0, 0);
    std::optional<CorrectionClaim> held(std::in_place, first);
    ASSERT_NE(refusalOf(second), "");

    fixture.connection().execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {attachment});
    EXPECT_EQ(refusalOf(second), "");
    // Ending a claim whose attachment is gone is no failure.
    EXPECT_NO_THROW(held.reset());
}

// The monitoring tables show a user only its own attachments; the claim must hold
// across users all the same. The second user has only what the README says to grant.
class ClaimAcrossUsersTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        fixture.connection().execute("CREATE OR ALTER USER " + clerk + " PASSWORD 'clerk-pw'");
        // The owner's first claim creates the table.
        { CorrectionClaim created(sysdba); }
        fixture.exec("GRANT SELECT, UPDATE ON VORNEL_CLAIM TO " + clerk);
        std::filesystem::path definition = fixture.folder() / "clerk.ini";
        support::writeConnectionDefinition(definition, fixture.databaseName(), clerk, "clerk-pw");
        clerkConnection.emplace(definition);
    }
    void TearDown() override {
        clerkConnection.reset();
        fixture.exec("DROP USER " + clerk);
    }

    const std::string clerk = "VORNEL_CLERK_" + std::to_string(::getpid());
    test::TestDatabase fixture{"claim_users"};
    db::SqlConnection sysdba{fixture.definitionFile()};
    std::optional<db::SqlConnection> clerkConnection;
};

TEST_P(ClaimAcrossUsersTest, OtherUsersClaimIsRefused) {
    bool clerkHolds = GetParam();
    db::SqlConnection& holder = clerkHolds ? *clerkConnection : sysdba;
    db::SqlConnection& other = clerkHolds ? sysdba : *clerkConnection;
    {
        CorrectionClaim held(holder);
        std::string refusal = refusalOf(other);
        EXPECT_TRUE(std::regex_match(refusal, refusalBy("correction"))) << refusal;
    }
    EXPECT_EQ(refusalOf(other), "");
}

INSTANTIATE_TEST_SUITE_P(BothWaysRound, ClaimAcrossUsersTest, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "ClerkHolds" : "SysdbaHolds");
                         });

} // namespace
