#include "batch/commands/Commands.h"
#include "batch/console/TerminalText.h"

#include "db/Database.h"
#include "recount/run/VornelObjects.h"

#include <iostream>

namespace vornel::batch {

// Lists what this program left in the database, then drops it; with --check it only
// lists. Views of the same names made by another program are not this program's to drop.
int runRemoveObjects(const Options& options) {
    db::Database database(options.connections.value_or(db::defaultDefinitionFile()));
    db::SqlConnection& connection = database.connection();
    const recount::VornelObjects objects = recount::findVornelObjects(connection);
    if (objects.views.empty() && !objects.claimTable) {
        std::cout << "nothing of Vornel's is in this database\n";
        return kDone;
    }
    const char* verb = options.check ? "would drop" : "to drop";
    for (const std::string& view : objects.views) std::cout << verb << ": view " << terminalText(view) << '\n';
    if (objects.claimTable) std::cout << verb << ": table VORNEL_CLAIM\n";
    if (options.check) return kDone;
    std::cout << std::flush;
    size_t count = 0;
    recount::removeVornelObjects(connection, objects, [&](const std::string& what) {
        std::cout << "dropped: " << terminalText(what) << '\n';
        ++count;
    });
    std::cerr << "vornel-batch: " << count << (count == 1 ? " object" : " objects")
              << " of Vornel's dropped; the next correction makes its views again\n";
    return kDone;
}

} // namespace vornel::batch
