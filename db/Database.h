#pragma once

#include "db/ClientDataSet.h"
#include "db/SqlConnection.h"
#include "db/SqlQuery.h"

namespace vornel::db {

// The connection and the three data-access objects every statement goes through. The
// members keep the window's component names; the accessors name their roles.
struct Database {
    explicit Database(std::filesystem::path definitionFile = defaultDefinitionFile())
        : SQLConnection1(std::move(definitionFile)) {}

    SqlConnection SQLConnection1;
    SqlQuery SQLQuery1{SQLConnection1, "SQLQuery1"};
    ClientDataSet CDS_STOCK{SQLConnection1, "CDS_STOCK"};
    ClientDataSet CDS_LIST{SQLConnection1, "CDS_LIST"};

    SqlConnection& connection() { return SQLConnection1; }
    // Runs single statements and reads the first row of a query.
    SqlQuery& statements() { return SQLQuery1; }
    // The warehouses of a run, in id order.
    ClientDataSet& warehouseList() { return CDS_STOCK; }
    // One total per product from the current recount view.
    ClientDataSet& viewTotals() { return CDS_LIST; }
};

} // namespace vornel::db
