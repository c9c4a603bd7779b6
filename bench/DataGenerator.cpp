/*
 * Fills a store database with made-up rows and then spoils its balances by random amounts. Master
 * data goes in first, then document lines, shared out over the tables by weight; a table of
 * recipes says how each document table is filled and indexed. Rows pass through a bulk statement,
 * with one transaction per table while loading. Loading lending documents marks the product and
 * warehouse pairs they touch, and drift reads those marks, so it has to run after load on the same
 * object. The random generator is seeded from the shape, so adding or moving a draw changes the
 * data that follows.
 */
#include "bench/DataGenerator.h"

#include "bench/BulkStatement.h"

#include "db/SqlConnection.h"
#include "recount/sql/MovementSources.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace vornel::bench {
namespace {

const char* const kId = "VARCHAR(40)";
const char* const kQty = "NUMERIC(15,3)";
// Dates travel as text of ten characters, such as 2023/04/09, the form that date() writes.
const char* const kDate = "VARCHAR(10)";

// The form fixes the number and order of a row's values. The column list of each recipe, typesOf
// and the switch in loadDocuments must all agree with it.
enum class Form {
    Sale,   // product, warehouse, quantity, gift quantity, date
    Return, // a sale's columns and the split-return columns
    Move,   // product, from, to, quantity, date
    Single, // product, warehouse, quantity, date
};

// Weights are relative to the sum over the tables in use, so they need not add up to a round
// number. Columns are separated by exactly a comma and a space, with product first, warehouse
// second and date last; createIndexes relies on this.
struct DocumentTable {
    const char* name;
    Form form;
    const char* columns;
    double weight;       // share of the document lines
    bool detail = false; // product column is D_PROD_ID, sometimes empty
    // Lines of such a table draw from the lending products only, and their product and warehouse
    // pair is marked for drift.
    bool lending = false;
    bool adjustment = false; // quantities of either sign
};

// How each document table is filled; which tables there are comes from the movement sources.
const DocumentTable kDocuments[] = {
    {"SAL_SUB", Form::Sale, "PROD_ID, STOCK_ID, QTY, GIVE_QTY, BILL_DATE", 18},
    {"SALBK_SUB", Form::Return,
     "PROD_ID, STOCK_ID, QTY, GIVE_QTY, ASTOCK_ID, BSTOCK_ID, ASTOCK_QTY, BSTOCK_QTY, BILL_DATE", 3},
    {"INSTORAGE_SUB", Form::Sale, "PROD_ID, STOCK_ID, QTY, GIVE_QTY, BILL_DATE", 8},
    {"INSTORAGEBK_SUB", Form::Sale, "PROD_ID, STOCK_ID, QTY, GIVE_QTY, BILL_DATE", 1.5},
    {"MOVE_SUB", Form::Move, "PROD_ID, S_STOCKID, T_STOCKID, QTY, BILL_DATE", 6},
    {"CHGQTY_SUB", Form::Single, "PROD_ID, STOCK_ID, E_QTY, BILL_DATE", 2, false, false, true},
    {"POS_SUB", Form::Single, "PROD_ID, STOCK_ID, SAL_QTY, SAL_DATE", 20},
    {"POS_SUB_DET", Form::Single, "D_PROD_ID, STOCK_ID, T_SALQTY, SAL_DATE", 8, true},
    {"POSCHANGE_SUB", Form::Single, "PROD_ID, STOCK_ID, SAL_QTY, SAL_DATE", 1.5},
    {"TAKEITEM_SUB", Form::Single, "PROD_ID, STOCK_ID, QTY, BILL_DATE", 3},
    {"TAKEITEMBK_SUB", Form::Single, "PROD_ID, STOCK_ID, QTY, BILL_DATE", 1},
    {"END_WORK", Form::Single, "PROD_ID, STOCK_ID, PASS_RQTY, BILL_DATE", 2},
    {"TRNOUT_SUB", Form::Single, "PROD_ID, STOCK_ID, QTY, BILL_DATE", 3},
    {"TRNIN_SUB", Form::Single, "PROD_ID, STOCK_ID, QTY, BILL_DATE", 3},
    {"SAL_SUB_DET", Form::Single, "D_PROD_ID, STOCK_ID, T_SALQTY, BILL_DATE", 6, true},
    {"SALBK_SUB_DET", Form::Single, "D_PROD_ID, STOCK_ID, T_SALQTY, BILL_DATE", 1, true},
    {"VOID_SUB", Form::Single, "PROD_ID, STOCK_ID, QTY, BILL_DATE", 1.5},
    {"ASMPROD_SRCSUB", Form::Single, "PROD_ID, STOCK_ID, QTY, BILL_DATE", 2},
    {"ASMPROD_TARSUB", Form::Single, "PROD_ID, STOCK_ID, QTY, BILL_DATE", 2},
    {"LEND_SUB", Form::Single, "PROD_ID, STOCK_ID, QTY, BILL_DATE", 4, false, true},
    {"LENDBK_SUB", Form::Single, "PROD_ID, STOCK_ID, QTY, BILL_DATE", 2.5, false, true},
};

const DocumentTable& recipeOf(const std::string& table) {
    for (const DocumentTable& d : kDocuments)
        if (table == d.name) return d;
    // Reached when the movement sources name a table that has no recipe above, so a new source
    // needs an entry there. A recipe that no source names is simply not used.
    throw std::logic_error("no way to fill document table " + table);
}

// Every document table the correction reads, in source order.
std::vector<const DocumentTable*> documentRecipes() {
    std::vector<const DocumentTable*> recipes;
    for (const std::string& table : recount::documentTables()) recipes.push_back(&recipeOf(table));
    return recipes;
}

std::vector<std::string> typesOf(Form form) {
    switch (form) {
    case Form::Sale: return {kId, kId, kQty, kQty, kDate};
    case Form::Return: return {kId, kId, kQty, kQty, kId, kId, kQty, kQty, kDate};
    case Form::Move: return {kId, kId, kId, kQty, kDate};
    case Form::Single: return {kId, kId, kQty, kDate};
    }
    return {};
}

// `values` must equal the number of names in `columns`; 3 gives the marks "?, ?, ?".
std::string insertInto(const char* table, const char* columns, size_t values) {
    std::string marks;
    for (size_t i = 0; i < values; ++i) marks += i ? ", ?" : "?";
    return std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" + marks + ")";
}

// A read-write snapshot transaction that waits on a lock conflict instead of failing at once.
std::vector<char> writeTransaction() {
    return {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
}

// One table's rows in one transaction.
class TableLoad {
public:
    TableLoad(db::Attachment& attachment, const std::string& statement, std::vector<std::string> types)
        : transaction_(attachment, writeTransaction()),
          bulk_(attachment, transaction_, statement, std::move(types)) {}
    void add(db::Params row) { bulk_.add(std::move(row)); }
    long long finish() {
        // The flush must come before the commit: rows short of a full block are still held in
        // memory and would not be part of the transaction.
        bulk_.flush();
        transaction_.commit();
        return bulk_.rows();
    }

private:
    // Declared before `bulk_`, which keeps a reference to it: members are built in this order and
    // destroyed in reverse, so the transaction outlives its user.
    db::Transaction transaction_;
    BulkStatement bulk_;
};

std::string seconds(std::chrono::steady_clock::duration d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", std::chrono::duration<double>(d).count());
    return buf;
}

} // namespace

// `lentPair_` has one flag per product and warehouse, at product * warehouses + warehouse. With 10
// warehouses, product 3 in warehouse 2 has slot 32.
DataGenerator::DataGenerator(const Shape& shape, const ServerDatabase& database)
    : shape_(shape), database_(database), rng_(shape.seed),
      lentPair_(static_cast<size_t>(shape.products) * static_cast<size_t>(shape.warehouses), false) {}

// Indexes count from zero and ids from one: with 20 warehouses, 0 to 18 give S01 to S19 and 19
// gives the closed one.
std::string DataGenerator::warehouseId(int index) const {
    // The last warehouse is the closed one with "/" in its id, which is never recounted.
    if (index == shape_.warehouses - 1) return "ZZ/OLD";
    char buf[16];
    std::snprintf(buf, sizeof buf, "S%02d", index + 1);
    return buf;
}

std::string DataGenerator::productId(int index) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "P%06d", index + 1);
    return buf;
}

std::string DataGenerator::quantity(bool mayBeNegative) {
    long long thousandths = chance(0.1) ? static_cast<long long>(below(12000)) + 1
                                        : (static_cast<long long>(below(12)) + 1) * 1000;
    if (mayBeNegative && chance(0.4)) thousandths = -thousandths;
    char buf[32];
    long long whole = thousandths / 1000, part = thousandths % 1000;
    // The sign is printed apart from the number, because the whole part of a small negative value
    // is 0 and would lose it: -500 thousandths becomes "-0.500".
    std::snprintf(buf, sizeof buf, "%s%lld.%03lld", thousandths < 0 ? "-" : "",
                  whole < 0 ? -whole : whole, part < 0 ? -part : part);
    return buf;
}

// Days stop at 28, so every month can have them. The zero padding makes text order the same as
// date order.
std::string DataGenerator::date() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", 2022 + static_cast<int>(below(3)),
                  1 + static_cast<int>(below(12)), 1 + static_cast<int>(below(28)));
    return buf;
}

int DataGenerator::popularProduct() {
    // Most lines name the busy fifth of the range.
    auto busy = static_cast<std::uint64_t>(shape_.products / 5);
    // The second draw covers the full range, busy products included, so with 1000 products the
    // first 200 get about 0.7 + 0.3 * 0.2 = 76% of the lines. Below five products there is no busy
    // fifth and this step is passed over.
    if (busy > 0 && chance(0.7)) return static_cast<int>(below(busy));
    return static_cast<int>(below(static_cast<std::uint64_t>(shape_.products)));
}

// Lending products are those with index 3, 13, 23 and so on. `lenders` counts them: 25 products
// give (25 + 6) / 10 = 3, which are 3, 13 and 23.
int DataGenerator::lendingProduct() {
    int lenders = (shape_.products + 6) / 10;
    int product = static_cast<int>(below(static_cast<std::uint64_t>(lenders))) * 10 + 3;
    return product < shape_.products ? product : 3;
}

void DataGenerator::load(std::ostream& progress) {
    auto started = std::chrono::steady_clock::now();
    // Each master table is committed on its own, so the document lines that follow name products
    // and warehouses already in the database.
    loadMasterData();
    progress << "  master data and balance rows: " << seconds(std::chrono::steady_clock::now() - started)
             << "\n";
    started = std::chrono::steady_clock::now();
    loadDocuments(progress);
    progress << "  document lines: " << seconds(std::chrono::steady_clock::now() - started) << "\n";
}

// Each block holds one table's load, so its transaction is finished before the next begins.
// On-hand and lent quantities start at zero, and loading documents does not change them.
void DataGenerator::loadMasterData() {
    auto attachment = attach(database_);
    {
        TableLoad t(*attachment, insertInto("STOCK_ITEM", "STOCK_ID, STOCK_NAME", 2), {kId, "VARCHAR(60)"});
        for (int w = 0; w < shape_.warehouses; ++w)
            t.add({warehouseId(w), w == shape_.warehouses - 1 ? "Closed store" : "Store " + warehouseId(w)});
        rowCounts_["STOCK_ITEM"] = t.finish();
    }
    {
        TableLoad t(*attachment,
                    insertInto("PRODUCT", "PROD_ID, PROD_NAME, STOCK_QTY, MS, STD_COST, NOW_QTY, BEFORE_QTY, LEND_QTY", 8),
                    {kId, "VARCHAR(60)", "CHAR(1)", "CHAR(1)", kQty, kQty, kQty, kQty});
        for (int p = 0; p < shape_.products; ++p)
            t.add({productId(p), "Item " + productId(p), keepsNoStock(p) ? "N" : "Y",
                   costedFromBom(p) ? "Y" : "N", quantity(false), "0", "0", "0"});
        rowCounts_["PRODUCT"] = t.finish();
    }
    {
        TableLoad t(*attachment, insertInto("PD_BOM", "PROD_ID, SUB_ID, SUB_AMT", 3), {kId, kId, kQty});
        bool first = true;
        for (int p = 0; p < shape_.products; ++p) {
            // The first costed product has no lines: its cost becomes null.
            if (costedFromBom(p) && first) {
                first = false;
                continue;
            }
            // Products 7, 57, 107 and so on get lines although their cost does not come from them,
            // so the table also holds lines that costing has to leave alone.
            if (!costedFromBom(p) && p % 50 != 7) continue;
            int lines = 1 + static_cast<int>(below(3));
            // The part is drawn from the whole range, so a product can name the same part twice.
            for (int l = 0; l < lines; ++l)
                t.add({productId(p), productId(static_cast<int>(below(static_cast<std::uint64_t>(shape_.products)))),
                       quantity(false)});
        }
        rowCounts_["PD_BOM"] = t.finish();
    }
    {
        TableLoad t(*attachment, insertInto("STORE_QTY", "PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY, LEND_QTY", 5),
                    {kId, kId, kQty, kQty, kQty});
        for (int p = 0; p < shape_.products; ++p)
            for (int w = 0; w < shape_.warehouses; ++w) {
                // About 0.5% of opening quantities are null. Of the rest, 30% are zero and the
                // others positive.
                db::Value before = chance(0.005) ? db::Value() : db::Value(chance(0.3) ? "0" : quantity(false));
                t.add({productId(p), warehouseId(w), before, "0", "0"});
            }
        rowCounts_["STORE_QTY"] = t.finish();
    }
}

void DataGenerator::loadDocuments(std::ostream& progress) {
    auto attachment = attach(database_);
    const std::vector<const DocumentTable*> recipes = documentRecipes();
    double weights = 0;
    for (const DocumentTable* d : recipes) weights += d->weight;
    long long left = shape_.lines;
    auto warehouses = static_cast<std::uint64_t>(shape_.warehouses);
    const size_t tables = recipes.size();
    for (size_t i = 0; i < tables; ++i) {
        const DocumentTable& table = *recipes[i];
        // Shares are rounded down and the last table takes whatever is left, so the counts add up
        // to exactly `shape_.lines`. If the weights sum to 99, a weight of 18 in 1000 lines gives
        // 181.8, cut to 181.
        long long count = i + 1 == tables ? left
                                          : static_cast<long long>(static_cast<double>(shape_.lines) * table.weight / weights);
        left -= count;
        auto types = typesOf(table.form);
        TableLoad t(*attachment, insertInto(table.name, table.columns, types.size()), types);
        for (long long n = 0; n < count; ++n) {
            int product = table.lending ? lendingProduct() : popularProduct();
            int stock = static_cast<int>(below(warehouses));
            // Marked whatever becomes of the line's date, so a pair can be marked by a line that
            // has none.
            if (table.lending) lentPair_[static_cast<size_t>(product) * warehouses + static_cast<size_t>(stock)] = true;
            db::Value productValue = productId(product);
            if (table.detail && chance(0.01)) productValue = "";
            // This leaves the product null, a different case from the empty text that detail
            // tables get.
            if (std::string(table.name) == "VOID_SUB" && chance(0.005)) productValue.reset();
            // Undated lines turn up in every form, about three in a thousand.
            db::Value when = chance(0.003) ? db::Value() : db::Value(date());
            db::Value qty = quantity(table.adjustment);
            switch (table.form) {
            case Form::Sale: {
                db::Value gift = chance(0.05) ? db::Value() : db::Value(chance(0.9) ? "0" : quantity(false));
                t.add({productValue, warehouseId(stock), qty, gift, when});
                break;
            }
            case Form::Return: {
                db::Value gift = chance(0.9) ? "0" : quantity(false);
                // All four stay null on about 85% of the returns. The second warehouse is filled
                // only together with the first, on half of the split lines, and each warehouse
                // comes with its quantity.
                db::Value aStock, bStock, aQty, bQty;
                if (chance(0.15)) {
                    aStock = warehouseId(static_cast<int>(below(warehouses)));
                    aQty = quantity(false);
                    if (chance(0.5)) {
                        bStock = warehouseId(static_cast<int>(below(warehouses)));
                        bQty = quantity(false);
                    }
                }
                t.add({productValue, warehouseId(stock), qty, gift, aStock, bStock, aQty, bQty, when});
                break;
            }
            case Form::Move: {
                // Adds between 1 and warehouses - 1 to the source and wraps round, so the target
                // is never the source. With 5 warehouses, source 3 and a draw of 2, (3 + 1 + 2) %
                // 5 gives 1. It takes at least two warehouses.
                int to = static_cast<int>((static_cast<std::uint64_t>(stock) + 1 + below(warehouses - 1)) % warehouses);
                t.add({productValue, warehouseId(stock), warehouseId(to), qty, when});
                break;
            }
            case Form::Single:
                t.add({productValue, warehouseId(stock), qty, when});
                break;
            }
        }
        rowCounts_[table.name] = t.finish();
    }
    progress << "  " << shape_.lines << " lines in " << tables << " tables\n";
}

void DataGenerator::createIndexes(std::ostream& progress) {
    auto started = std::chrono::steady_clock::now();
    db::SqlConnection connection(database_.definitionFile);
    int n = 0;
    // Names are numbered from BX_1 on each call, so this can run only once on a database that
    // keeps its indexes.
    auto index = [&](const std::string& table, const std::string& columns) {
        std::string name = "BX_" + std::to_string(++n);
        connection.execute("CREATE INDEX " + name + " ON " + table + " (" + columns + ")");
    };
    index("STORE_QTY", "PROD_ID, STOCK_ID");
    index("STORE_QTY", "STOCK_ID");
    index("PD_BOM", "PROD_ID");
    index("PRODUCT", "STOCK_QTY");
    for (const DocumentTable* recipe : documentRecipes()) {
        const DocumentTable& table = *recipe;
        std::string columns = table.columns;
        // Returns the k-th name, counted from zero, by stepping over k separators. For MOVE_SUB,
        // column(2) starts at 9, then 20, and yields T_STOCKID. There is no range check, so `k`
        // must be below the number of columns.
        auto column = [&](size_t k) {
            size_t start = 0;
            for (size_t i = 0; i < k; ++i) start = columns.find(", ", start) + 2;
            size_t end = columns.find(',', start);
            return columns.substr(start, end == std::string::npos ? std::string::npos : end - start);
        };
        size_t last = 0;
        // The number of commas is the index of the last column, which is the date in every recipe.
        for (char c : columns) last += c == ',';
        index(table.name, column(0));                          // product
        index(table.name, column(1));                          // warehouse
        if (table.form == Form::Move) index(table.name, column(2)); // target warehouse
        if (table.form == Form::Return) {
            index(table.name, "ASTOCK_ID");
            index(table.name, "BSTOCK_ID");
        }
        index(table.name, column(last));                       // date
    }
    progress << "  " << n << " indexes: " << seconds(std::chrono::steady_clock::now() - started) << "\n";
}

void DataGenerator::drift(std::ostream& progress) {
    auto attachment = attach(database_);
    // One transaction carries all the changes below, so they become visible together at its
    // commit.
    db::Transaction transaction(*attachment, writeTransaction());
    // Since quantity() is never zero, each delta really moves a balance. The updates wrap the old
    // value in COALESCE because null plus a number would stay null.
    auto delta = [&] {
        std::string q = quantity(false);
        return chance(0.5) ? "-" + q : q;
    };
    auto warehouses = static_cast<size_t>(shape_.warehouses);
    long long balances = 0, lent = 0, totals = 0;
    {
        BulkStatement now(*attachment, transaction,
                          "UPDATE STORE_QTY SET NOW_QTY = COALESCE(NOW_QTY, 0) + ? WHERE PROD_ID = ? AND STOCK_ID = ?",
                          {kQty, kId, kId});
        BulkStatement lend(*attachment, transaction,
                           "UPDATE STORE_QTY SET LEND_QTY = COALESCE(LEND_QTY, 0) + ? WHERE PROD_ID = ? AND STOCK_ID = ?",
                           {kQty, kId, kId});
        for (int p = 0; p < shape_.products; ++p)
            for (size_t w = 0; w < warehouses; ++w) {
                int stock = static_cast<int>(w);
                if (chance(shape_.drift)) {
                    now.add({delta(), productId(p), warehouseId(stock)});
                    ++balances;
                }
                // Lent quantities drift only where a lending document names the pair.
                if (lentPair_[static_cast<size_t>(p) * warehouses + w] && chance(shape_.drift)) {
                    lend.add({delta(), productId(p), warehouseId(stock)});
                    ++lent;
                }
            }
        // A small database still gets one wrong balance of each kind.
        if (shape_.drift > 0 && balances == 0) {
            now.add({"1.5", productId(1), warehouseId(0)});
            ++balances;
        }
        if (shape_.drift > 0 && lent == 0) {
            // Takes the first marked pair and turns its slot back into indexes: with 10
            // warehouses, slot 32 is product 32 / 10 = 3 and warehouse 32 % 10 = 2. Without
            // lending lines nothing is marked and nothing is added.
            for (size_t i = 0; i < lentPair_.size(); ++i) {
                if (!lentPair_[i]) continue;
                lend.add({"1", productId(static_cast<int>(i / warehouses)),
                          warehouseId(static_cast<int>(i % warehouses))});
                ++lent;
                break;
            }
        }
        // The order of these two does not matter, as they add to different columns, but both must
        // come before the commit.
        now.flush();
        lend.flush();
    }
    {
        // The position matters: `updates` follows this order, and index 3 is treated below as the
        // cost column.
        const char* columns[] = {"NOW_QTY", "BEFORE_QTY", "LEND_QTY", "STD_COST"};
        // Held by pointer because a BulkStatement can be neither copied nor moved.
        std::vector<std::unique_ptr<BulkStatement>> updates;
        for (const char* c : columns)
            updates.push_back(std::make_unique<BulkStatement>(
                *attachment, transaction,
                std::string("UPDATE PRODUCT SET ") + c + " = COALESCE(" + c + ", 0) + ? WHERE PROD_ID = ?",
                std::vector<std::string>{kQty, kId}));
        for (int p = 0; p < shape_.products; ++p)
            for (size_t c = 0; c < std::size(columns); ++c) {
                bool costed = c == 3;
                if (costed && !costedFromBom(p)) continue;
                // Costs drift for about half of the products costed from parts, whatever
                // `shape_.drift` says; the three quantity totals follow the shape.
                if (!chance(costed ? 0.5 : shape_.drift)) continue;
                updates[c]->add({delta(), productId(p)});
                ++totals;
            }
        for (auto& u : updates) u->flush();
    }
    {
        // Scrap lines without a product come back after every clean-up.
        BulkStatement scrap(*attachment, transaction,
                            "INSERT INTO VOID_SUB (PROD_ID, STOCK_ID, QTY, BILL_DATE) VALUES (NULL, ?, ?, ?)",
                            {kId, kQty, kDate});
        // These three lines are added even when the drift share is zero.
        for (int i = 0; i < 3; ++i) scrap.add({warehouseId(0), quantity(false), date()});
        scrap.flush();
    }
    transaction.commit();
    progress << "  drifted " << balances << " on-hand balances, " << lent << " lent balances, "
             << totals << " product totals\n";
}

} // namespace vornel::bench
