/*
 * Checks that an exception keeps its type and details while the places it passed through are put
 * in front of its message. A helper throws the given failure through two nested places, collects
 * it together with a second failure, and raises both as one. The tests catch the result by type
 * and compare its text. A standard exception outside the project's own types comes out as a
 * RecountError.
 */
#include "db/DbError.h"
#include "db/TextCodec.h"
#include "recount/FailurePlace.h"
#include "recount/journal/JournalError.h"

#include <gtest/gtest.h>

#include <ibase.h>

using namespace vornel;

namespace {

// A failure that passed through two places and a stage list, with a later one after it.
template <typename Failure>
void raiseThroughPlaces(const Failure& failure) {
    recount::StageFailures failures;
    try {
        recount::withPlace("warehouse W1", [&] { recount::withPlace("updating balances", [&] { throw failure; }); });
    } catch (...) {
        failures.add(std::current_exception());
    }
    failures.add(std::make_exception_ptr(recount::RecountError("closing")));
    // The raised exception has the type of the first failure added; the second one only adds its
    // text after "; then: ".
    failures.raiseIfAny();
}

constexpr const char* kPlaced = "warehouse W1: updating balances: boom; then: closing";

// The caller tells a conflict from a fault by the codes: they must survive the places.
TEST(FailurePlaceTest, ServerFailureKeepsItsCodesAndStatement) {
    try {
        raiseThroughPlaces(db::DbError("boom", {isc_update_conflict}, -913, "UPDATE STORE_QTY"));
        FAIL() << "nothing raised";
    } catch (const db::DbError& e) {
        EXPECT_STREQ(e.what(), kPlaced);
        EXPECT_TRUE(e.isConcurrencyConflict());
        EXPECT_EQ(e.sqlCode(), -913);
        EXPECT_EQ(e.statement(), "UPDATE STORE_QTY");
    }
}

TEST(FailurePlaceTest, OwnFailuresKeepTheirTypes) {
    EXPECT_THROW(raiseThroughPlaces(recount::JournalError("boom")), recount::JournalError);
    EXPECT_THROW(raiseThroughPlaces(db::EncodingError("boom")), db::EncodingError);
    try {
        raiseThroughPlaces(recount::JournalError("boom"));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), kPlaced);
    }
}

TEST(FailurePlaceTest, AnyOtherFailureBecomesARecountError) {
    try {
        raiseThroughPlaces(std::runtime_error("boom"));
        FAIL() << "nothing raised";
    } catch (const recount::RecountError& e) {
        EXPECT_STREQ(e.what(), kPlaced);
    }
}

} // namespace
