#include "recount/run/VornelObjects.h"

#include "recount/CorrectionClaim.h"
#include "recount/sql/CatalogueStatements.h"
#include "recount/sql/ClaimStatements.h"

#include <optional>

namespace vornel::recount {

VornelObjects findVornelObjects(db::SqlConnection& connection) {
    VornelObjects objects;
    connection.readOnly([&](const db::SqlConnection::QueryFn& query) {
        const db::ResultSet views = query(kStampedViews, {std::string(kViewStampPrefix)});
        for (size_t r = 0; r < views.rowCount(); ++r) {
            std::string name = views.at(r, 0).value_or("");
            name.erase(name.find_last_not_of(' ') + 1);
            if (!name.empty()) objects.views.push_back(name);
        }
        objects.claimTable = query(kRelationLookup, {std::string(kClaimTable)}).rowCount() > 0;
    });
    return objects;
}

void removeVornelObjects(db::SqlConnection& connection, const VornelObjects& objects,
                         const std::function<void(const std::string&)>& dropped) {
    {
        // Held while the views go: no run starts on them meanwhile.
        std::optional<CorrectionClaim> claim;
        if (objects.claimTable) claim.emplace(connection, "removal of Vornel's objects");
        for (const std::string& view : objects.views) {
            connection.execute(dropView(view));
            dropped("view " + view);
        }
    }
    if (objects.claimTable) {
        // A run that claims the database in between holds the table: the drop then fails
        // as "in use", and the table stays for the next removal.
        connection.execute(kDropClaimTable);
        dropped(std::string("table ") + kClaimTable);
    }
}

} // namespace vornel::recount
