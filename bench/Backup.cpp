/*
 * Provides the backup a benchmark restores from, either an existing file or one made from a
 * freshly generated database. The shape is kept in a small text file beside the backup, because on
 * reuse the options given may describe another one.
 */
#include "bench/Backup.h"

#include "bench/Generate.h"
#include "bench/MeasuredRun.h"

#include <fstream>
#include <stdexcept>

namespace vornel::bench {
namespace {

// The shape of a saved backup, beside it, so that a reused backup is reported truly.
std::filesystem::path shapeFile(const std::filesystem::path& backup) {
    return backup.string() + ".shape";
}

// Each name written here is read back as an option of that name, so it must be one that shapeFrom
// understands. Forced writes are not saved.
void saveShape(const Shape& shape, const std::filesystem::path& file) {
    std::ofstream out(file);
    out << "warehouses " << shape.warehouses << "\nproducts " << shape.products << "\nlines "
        << shape.lines << "\ndrift " << shape.drift << "\nseed " << shape.seed << "\n";
}

Shape loadShape(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("no shape file " + file.string() + " beside the backup");
    std::vector<std::string> args;
    // Rebuilds a command line from the pairs: "products 500" becomes "--products" and "500".
    for (std::string key, value; in >> key >> value;) {
        args.push_back("--" + key);
        args.push_back(value);
    }
    return shapeFrom(Options(args, {}));
}

} // namespace

Backup reuseOrGenerateBackup(const Options& options, const std::filesystem::path& folder,
                             Databases& databases, std::ostream& progress) {
    Backup backup{options.text("backup", (folder / "stock.fbk").string()), shapeFrom(options)};
    if (!std::filesystem::exists(backup.file)) {
        const auto& generated = databases.add(generateDatabase(
            backup.shape, folder, "generated",
            parseStrategy(options.text("settle", "every-row")), progress));
        backupDatabase(generated, backup.file);
        saveShape(backup.shape, shapeFile(backup.file));
        progress << "backup: " << backup.file.string() << "\n";
    } else {
        // Forced writes come from the present options, not from the saved shape, so they are
        // carried across the load.
        bool forced = backup.shape.forcedWrites;
        backup.shape = loadShape(shapeFile(backup.file));
        backup.shape.forcedWrites = forced;
        progress << "reusing backup " << backup.file.string() << "\n";
    }
    return backup;
}

} // namespace vornel::bench
