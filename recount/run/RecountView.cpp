/*
 * Makes a warehouse's view and decides when an existing one can stay. createStampedView writes two
 * fingerprints into the view's comment, readStoredViews brings comment and source back, and
 * viewIsCurrent computes the stamp afresh to compare. makeRecountView ties these together: keep
 * the view, or drop and create it.
 */
#include "recount/run/RecountView.h"

#include "db/DbError.h"
#include "db/TextCodec.h"

#include "recount/sql/CatalogueStatements.h"

#include <cstdint>
#include <cstdio>

namespace vornel::recount {
namespace {

// FNV-1a: stable across builds and machines, unlike std::hash.
std::string fingerprint(const std::string& text) {
    // Changing this start value or the multiplier below would make the existing stamps mismatch,
    // and their views would be made again.
    std::uint64_t h = 14695981039346656037ull;
    // Read as unsigned, since a Big5 byte above 127 could otherwise turn negative and flip the
    // upper bits of the hash.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Sixteen digits and the terminator. Zero padding keeps the width fixed: a hash of 255 gives
    // 00000000000000ff.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// The stored source covers a change by ALTER VIEW, which keeps the comment; the text sent
// covers what the stored source cannot show (it keeps only what the catalogue's
// character set can hold).
std::string stamp(const db::Lines& definition, const std::string& storedSource) {
    return std::string(kViewStampPrefix) + fingerprint(db::joinLines(definition)) + " " + fingerprint(storedSource);
}

} // namespace

std::string viewStepPlace(const WarehousePass& pass, const char* step) {
    return std::string(step) + " view \"" + pass.catalogueName + "\"";
}

void dropRecountView(RecountContext& context, const WarehousePass& pass) {
    db::SqlConnection& connection = context.db.connection();
    const std::string& name = pass.catalogueName;
    if (connection.execute(kViewLookup, {name}, 1).firstValue()) connection.execute(dropView(name));
}

std::map<std::string, StoredView> readStoredViews(const db::SqlConnection::QueryFn& query,
                                                  const std::string& prefix) {
    std::map<std::string, StoredView> views;
    const db::ResultSet rows = query(kStoredViews, {prefix});
    for (size_t r = 0; r < rows.rowCount(); ++r) {
        // A row with a null in any of the three columns is left out, as if the view were not
        // there.
        if (!rows.at(r, 0) || !rows.at(r, 1) || !rows.at(r, 2)) continue;
        std::string name = *rows.at(r, 0);
        // For "VIEW_W1  " the last non-blank is at 6, so erasing starts at 7. A name of blanks
        // only gives npos, which plus 1 wraps to 0 and empties it.
        name.erase(name.find_last_not_of(' ') + 1);
        views[name] = {*rows.at(r, 1), *rows.at(r, 2)};
    }
    return views;
}

bool viewIsCurrent(const std::optional<StoredView>& stored, const db::Lines& definition) {
    // No stored view counts as not current. Otherwise a change in either the definition or the
    // stored source alters the stamp.
    return stored && stored->stamp == stamp(definition, stored->source);
}

void createStampedView(RecountContext& context, const std::string& name,
                       const db::Lines& definition) {
    context.db.connection().transaction([&](const db::SqlConnection::QueryFn& query) {
        query(db::joinLines(definition), {});
        db::ResultSet stored;
        try {
            // Read back in the creating transaction, because the stamp needs the source as the
            // server stored it, not as it was sent.
            stored = query(kStoredView, {name});
        } catch (const db::DbError&) {
            // A source too long to read as text: the view stays unstamped, made again next time.
            return;
        }
        // Without exactly one readable source there is nothing to fingerprint, so the view is left
        // unstamped and a later pass makes it again.
        if (stored.rowCount() != 1 || !stored.at(0, 0)) return;
        query(commentOnView(name, stamp(definition, *stored.at(0, 0))), {});
    });
}

std::exception_ptr makeRecountView(RecountContext& context, const WarehousePass& pass,
                                   const db::Lines& definition, StageFailures& failures) {
    if (viewIsCurrent(pass.storedView, definition)) return nullptr;
    try {
        dropRecountView(context, pass);
    } catch (...) {
        // failureAt is called inside the handler, while the drop's exception is still the current
        // one. The create below is tried all the same.
        failures.add(failureAt(viewStepPlace(pass, "dropping")));
    }
    try {
        createStampedView(context, pass.catalogueName, definition);
    } catch (...) {
        return failureAt(viewStepPlace(pass, "creating"));
    }
    return nullptr;
}

} // namespace vornel::recount
