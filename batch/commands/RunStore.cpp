#include "batch/commands/RunStore.h"

#include "batch/report/StoreName.h"

#include "db/ConnectionDefinition.h"

namespace vornel::batch {
namespace {

// The file a Database key names, without its folder, server or extension: "stock" of
// storeserver:/data/stock.fdb, of C:\data\stock.fdb and of the alias storeserver:stock.
std::string databaseStem(const std::string& database) {
    const size_t cut = database.find_last_of("/\\:");
    const std::string file = cut == std::string::npos ? database : database.substr(cut + 1);
    return std::filesystem::path(file).stem().string();
}

} // namespace

std::optional<std::string> runStore(const Options& options) {
    if (options.store) return options.store;
    const std::filesystem::path definition = options.connections.value_or(db::defaultDefinitionFile());
    const std::string stem = definition.stem().string();
    // The default definition names no store: every single-store machine has one.
    if (definition.filename() != db::kDefinitionFileName && isStoreName(stem)) return stem;
    const auto database = db::readConnectionDefinition(definition, db::kConnectionName).get("Database");
    if (const std::string named = databaseStem(database.value_or("")); isStoreName(named)) return named;
    return std::nullopt;
}

} // namespace vornel::batch
