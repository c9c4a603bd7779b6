#pragma once

#include "db/ClientDataSet.h"
#include "db/SqlConnection.h"
#include "db/SqlQuery.h"

namespace vornel::db {

// The connection and the three data-access objects every statement goes through.
struct Database {
    explicit Database(std::filesystem::path definitionFile = defaultDefinitionFile())
        : SQLConnection1(std::move(definitionFile)) {}

    SqlConnection SQLConnection1;
    SqlQuery SQLQuery1{SQLConnection1, "SQLQuery1"};
    ClientDataSet CDS_STOCK{SQLConnection1, "CDS_STOCK"};
    ClientDataSet CDS_LIST{SQLConnection1, "CDS_LIST"};
};

} // namespace vornel::db
