/*
 * Tells from a single matching SALBK_SUB row whether returns are split, leaving the query's
 * execution to the caller's function.
 */
#include "recount/sql/SplitReturnProbe.h"

namespace vornel::recount {
namespace {

constexpr const char* kSplitReturnProbe =
    "SELECT FIRST 1 ASTOCK_ID,BSTOCK_ID,ASTOCK_QTY,BSTOCK_QTY FROM SALBK_SUB WHERE ASTOCK_QTY <> 0 OR BSTOCK_QTY <> 0";

} // namespace

bool returnsAreSplit(const HasRows& hasRows) { return hasRows(kSplitReturnProbe); }

} // namespace vornel::recount
