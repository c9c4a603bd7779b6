/*
 * Takes one test database through the life of the objects a correction creates: made, listed by
 * --check, protected while a claim is held, dropped, then made again. The steps build on one
 * another, so their order matters. What is really in the database is read from its system tables,
 * beside what the program prints.
 */
#include "tests/batch/BatchProcess.h"
#include "tests/batch/DriftedStock.h"
#include "tests/support/TestDatabase.h"

#include "db/SqlConnection.h"
#include "recount/CorrectionClaim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

using namespace vornel;
using namespace vornel::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class RemoveObjectsTest : public ::testing::Test {
protected:
    BatchResult batch(std::vector<std::string> arguments) {
        // Points the command at this test's own database, whatever the caller asked for.
        arguments.insert(arguments.end(), {"--connections", database.definitionFile().string()});
        return runBatch(arguments);
    }
    std::string count(const std::string& where) {
        // RDB$RELATIONS lists tables and views alike, so callers add RDB$VIEW_BLR IS NOT NULL to
        // count views. The count comes back as text and is compared with strings such as "1".
        return database.value("SELECT COUNT(*) FROM RDB$RELATIONS WHERE " + where);
    }
    TestDatabase database{"remove_objects"};
};

// What a correction left is listed, then dropped; a view of a name the correction uses
// but another program made, and the store's own tables, stay.
TEST_F(RemoveObjectsTest, DropsOnlyWhatVornelMadeAndNeverBesideARun) {
    fillDriftedStock(database);
    ASSERT_EQ(batch({"correct"}).status, 0);
    // Shares the VIEW_ prefix with the correction's views, so dropping by prefix alone would take
    // it too and show in the final count.
    database.exec("CREATE VIEW VIEW_OTHER (PROD_ID) AS SELECT PROD_ID FROM PRODUCT");
    const std::string stamped = count("RDB$VIEW_BLR IS NOT NULL AND RDB$RELATION_NAME STARTING WITH 'VIEW_'");
    // A count of 1 would be VIEW_OTHER by itself, and the later checks would then prove nothing
    // about the correction's views.
    ASSERT_NE(stamped, "1");

    const BatchResult listed = batch({"remove-objects", "--check"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_THAT(listed.out, HasSubstr("would drop: view VIEW_A01\n"));
    EXPECT_THAT(listed.out, HasSubstr("would drop: table VORNEL_CLAIM\n"));
    EXPECT_THAT(listed.out, Not(HasSubstr("VIEW_OTHER")));
    // The unchanged count shows that --check listed the views without dropping them.
    EXPECT_EQ(count("RDB$VIEW_BLR IS NOT NULL AND RDB$RELATION_NAME STARTING WITH 'VIEW_'"), stamped);

    {
        db::SqlConnection holder(database.definitionFile());
        // The claim is held on a separate connection until the block ends. Being declared after
        // holder, it is destroyed first, while its connection still exists; the removal below then
        // goes through.
        std::optional<recount::CorrectionClaim> running(std::in_place, holder);
        const BatchResult refused = batch({"remove-objects"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_THAT(refused.err, HasSubstr("Another correction is running on this database"));
        EXPECT_EQ(count("RDB$VIEW_BLR IS NOT NULL AND RDB$RELATION_NAME STARTING WITH 'VIEW_'"), stamped);
    }

    const BatchResult removed = batch({"remove-objects"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_THAT(removed.out, HasSubstr("dropped: table VORNEL_CLAIM\n"));
    // The one view left is VIEW_OTHER.
    EXPECT_EQ(count("RDB$VIEW_BLR IS NOT NULL AND RDB$RELATION_NAME STARTING WITH 'VIEW_'"), "1");
    EXPECT_EQ(count("RDB$RELATION_NAME = 'VORNEL_CLAIM'"), "0");
    EXPECT_EQ(count("RDB$RELATION_NAME = 'STORE_QTY'"), "1");
    EXPECT_THAT(batch({"remove-objects"}).out, HasSubstr("nothing of Vornel's is in this database"));
    // Made again by the next run, which finds nothing to correct.
    EXPECT_EQ(batch({"correct"}).status, 0);
    EXPECT_EQ(batch({"check"}).status, 0);
}

} // namespace
