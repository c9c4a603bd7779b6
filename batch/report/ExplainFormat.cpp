/*
 * Renders one BalanceExplanation as terminal text, as JSON or as an HTML page. The figures arrive
 * already computed, and the code here only words and lays them out. Each format goes through the
 * warehouses in order, on hand before lent, and ends with the product's totals. Text and HTML
 * share the small wording helpers and the sentences of balanceOutcome, while JSON gives the same
 * facts as separate fields and short codes. Big5 text is converted by utf8 first, and then made
 * fit for its target by terminalText or html::escape.
 */
#include "batch/report/ExplainFormat.h"
#include "batch/report/DriftFormat.h"
#include "batch/report/Plural.h"

#include "batch/report/Html.h"
#include "batch/report/Json.h"
#include "batch/console/TerminalText.h"
#include "batch/report/TextTable.h"
#include "db/TextCodec.h"
#include "recount/sql/ViewBuilder.h"

#include <cstdlib>

namespace vornel::batch {
namespace {

using recount::BalanceExplanation;
using recount::BalanceFigures;
using recount::MovementSource;
using recount::ProductTotal;
using recount::Recomputed;
using recount::SourceLines;
using recount::WarehouseExplanation;

std::string utf8(const std::string& big5) { return db::utf8FromBig5(big5); }
// A null becomes the word "null". Where a missing value should look different, as with "-" or "(no
// row)", the caller has to test for it before calling.
std::string shown(const db::Value& v) { return v ? utf8(*v) : "null"; }

// The table a source reads, with its product column where that is not PROD_ID.
std::string sourceTable(const MovementSource& s) {
    // The string_view makes this a comparison of text; comparing a C string with a literal
    // directly would compare addresses.
    std::string table = s.table;
    if (std::string_view(s.productColumn) != "PROD_ID") table += std::string(" (") + s.productColumn + ")";
    return table;
}

// The signed quantity a line adds: "-(QTY + GIVE_QTY)", "E_QTY".
std::string signedTerms(const MovementSource& s) {
    const std::string terms = recount::summedTerms(s);
    if (s.sign > 0) return terms;
    // The brackets make the minus cover the whole sum: without them "-(QTY + GIVE_QTY)" would read
    // as minus QTY plus GIVE_QTY. A single column needs none.
    return s.summedColumns.size() > 1 ? "-(" + terms + ")" : "-" + terms;
}

// The product's name in UTF-8; empty without one.
std::string productName(const BalanceExplanation& e) {
    // There are two levels: the outer one may be unset, or the name inside may be null. Both give
    // empty text here, while the JSON passes the two levels on to writeProductNameJson.
    return e.productName && *e.productName ? utf8(**e.productName) : "";
}

// Keeps two cases apart: "-" means the source has no lines, "null" means it has lines but their
// sum is null.
std::string lineQuantity(const SourceLines& l) { return l.lines ? shown(l.quantity) : "-"; }
std::string latest(const SourceLines& l) { return l.latestDate ? utf8(*l.latestDate) : "-"; }

// The flag that runs through the balance writers ends up here, so it must match the figures passed
// with it: true with w.onHand, false with w.lent.
const char* columnOf(bool onHand) { return onHand ? "NOW_QTY" : "LEND_QTY"; }

// Where a product total comes from.
std::string totalOrigin(const BalanceExplanation& e, const char* column, bool zeroedWithoutStock) {
    // `zeroedWithoutStock` tells whether the column is one that is zeroed for a product without
    // stock. Callers pass true for NOW_QTY and LEND_QTY but false for BEFORE_QTY, which is
    // described as a sum even then.
    if (zeroedWithoutStock && e.noStock) return "0: the product keeps no stock (STOCK_QTY 'N')";
    return "sum of the balance rows' " + std::string(column);
}

// What the two roll-ups add up.
std::vector<std::string> rollUpNotes(const BalanceExplanation& e) {
    // These notes explain why the two figures of a total can differ. By their rule, a row of 5 in
    // a listed warehouse and a row of 2 in an unlisted one give 7 recomputed but 5 in a full
    // correction.
    return {"Recomputed: correcting this product alone adds all its " + counted(e.balanceRows.size(), "balance row") + ".",
            "Full correction: correcting every product adds one row per listed warehouse."};
}

// Whether stdCost is set decides the wording here and, in the three writers, whether STD_COST gets
// figures at all.
std::string stdCostOrigin(const BalanceExplanation& e) {
    if (e.stdCost) return "sum of PD_BOM.SUB_AMT over " + counted(e.billLines, "line") + " (STOCK_QTY 'N', MS 'Y')";
    return "not recomputed: only for STOCK_QTY 'N' with MS 'Y'";
}

std::string yesNo(bool b) { return b ? "yes" : "no"; }

// ---- text

void writeSourcesText(std::ostream& out, const BalanceFigures& f) {
    // The first row holds the headings. Each later row needs the same eight cells in the same
    // order, and the flags passed to writeAligned are true for LINES and QUANTITY, the two number
    // columns.
    std::vector<std::vector<std::string>> rows{
        {"FLAG", "TABLE", "WAREHOUSE", "SUMMED", "DATE", "LINES", "QUANTITY", "LATEST"}};
    for (const SourceLines& l : f.sources) {
        // The pointer is followed without a test, so each entry must have a source that outlives
        // the writing. `flag` must be a C string, possibly empty, whereas `dateColumn` may be
        // null.
        const MovementSource& s = *l.source;
        rows.push_back({*s.flag ? s.flag : "-", sourceTable(s), s.stockColumn, signedTerms(s),
                        s.dateColumn ? s.dateColumn : "-", std::to_string(l.lines), lineQuantity(l), latest(l)});
    }
    writeAligned(out, rows, {false, false, false, false, false, true, true, false}, "    ");
}

// Ends in one of three ways: a recounted warehouse gets stored, recomputed and difference; one
// that is not recounted but has a row gets what a correction does to it; one with neither gets
// only the sentences of balanceOutcome.
void writeBalanceText(std::ostream& out, const WarehouseExplanation& w, const BalanceFigures& f, bool onHand,
                      bool noStock) {
    out << "  " << (onHand ? "On hand" : "Lent") << " (STORE_QTY." << columnOf(onHand) << ")\n";
    if (w.recounted) writeSourcesText(out, f);
    for (const std::string& sentence : balanceOutcome(w, f, onHand, noStock))
        out << "    " << terminalText(sentence) << '\n';
    if (w.recounted) {
        // Without a balance row there is nothing to write to, so "(no row)" takes the place of the
        // stored value and "(differs)" is held back even if the figures differ.
        out << "    Stored " << (w.balanceRows ? shown(f.value.stored) : "(no row)") << ", recomputed "
            << shown(f.value.recomputed) << ", difference " << shown(f.value.difference)
            << (f.value.differs() && w.balanceRows ? " (differs)" : "") << ".\n";
    } else if (w.balanceRows) {
        // No pass result exists here, so the wording follows what a correction leaves behind.
        // Stored 3 and recomputed 0 prints "a correction writes 0"; when the two do not differ the
        // balance is said to stay unchanged.
        out << "    Stored " << shown(f.value.stored);
        if (f.value.differs())
            out << ", a correction writes " << shown(f.value.recomputed) << ", difference " << shown(f.value.difference)
                << " (differs).\n";
        else
            out << ", a correction leaves it unchanged.\n";
    }
}

// "(not recounted)" after a warehouse's id and name, or nothing.
std::string notRecounted(const WarehouseExplanation& w) {
    // Two reasons can keep a warehouse from being recounted. An unlisted one is named as such, and
    // for a listed one the "/" in its id is the reason left. The leading space belongs to the
    // result, so callers append it directly.
    if (w.recounted) return "";
    return w.listed ? " (not recounted: its id contains \"/\")" : " (not recounted: STOCK_ITEM does not list it)";
}

// Where the value a correction leaves in a balance comes from.
const char* outcomeOf(const WarehouseExplanation& w, const BalanceFigures& f, bool noStock) {
    // Tested first because zeroing overrides the pass's total and also reaches warehouses that no
    // pass sums. In the next test only the outer level of `total` counts, so a total that is null
    // still gives "pass_total".
    if (noStock) return "zeroed_no_stock";
    return w.recounted && f.total ? "pass_total" : "unchanged";
}

// Writes two tables: the balance rows that are added up, then the product's columns with the
// origin of each figure.
void writeTotalsText(std::ostream& out, const BalanceExplanation& e) {
    out << "Product master (PRODUCT), rolled up from the balance rows (STORE_QTY) as the passes leave them\n";
    std::vector<std::vector<std::string>> rows{{"WAREHOUSE", "LISTED", "RECOUNTED", "NOW_QTY", "BEFORE_QTY", "LEND_QTY"}};
    for (const auto& r : e.balanceRows)
        rows.push_back({shownId(utf8(r.stockId)), yesNo(r.listed), yesNo(r.recounted), shown(r.now), shown(r.before),
                        shown(r.lend)});
    if (e.balanceRows.empty()) out << "  (the product has no balance rows)\n";
    else writeAligned(out, rows, {false, false, false, true, true, true}, "  ");
    out << '\n';
    // Reuses the variable once the first table is out. The lambda below captures it by reference
    // and so appends to this second table.
    rows = {{"COLUMN", "STORED", "RECOMPUTED", "DIFFERENCE", "FULL CORRECTION", "FROM"}};
    auto total = [&](const char* column, const ProductTotal& t, bool zeroed) {
        rows.push_back({column, shown(t.value.stored), shown(t.value.recomputed), shown(t.value.difference),
                        shown(t.fullCorrection), totalOrigin(e, column, zeroed)});
    };
    // The flag must be the same here as in the HTML writer, or the two would name different
    // origins for the same column.
    total("NOW_QTY", e.now, true);
    total("BEFORE_QTY", e.before, false);
    total("LEND_QTY", e.lend, true);
    // STD_COST comes from the bill, not from the balance rows, so its recomputed value also fills
    // the full correction column. Without a recomputation the cells hold "-", which keeps that
    // case apart from a value that is null.
    if (e.stdCost)
        rows.push_back({"STD_COST", shown(e.stdCost->stored), shown(e.stdCost->recomputed),
                        shown(e.stdCost->difference), shown(e.stdCost->recomputed), stdCostOrigin(e)});
    else
        rows.push_back({"STD_COST", "-", "-", "-", "-", stdCostOrigin(e)});
    writeAligned(out, rows, {false, true, true, true, true, false}, "  ");
    for (const std::string& note : rollUpNotes(e)) out << "  " << note << '\n';
}

// ---- JSON

void writeBalanceJson(JsonWriter& json, const WarehouseExplanation& w, const BalanceFigures& f, bool onHand,
                      bool noStock) {
    // Writes a complete object as a value, so the caller must have written its key just before.
    // Unlike the text and HTML forms it lists f.sources without asking whether the warehouse is
    // recounted.
    json.beginObject();
    json.key("column").string(columnOf(onHand));
    json.key("sources").beginArray();
    for (const SourceLines& l : f.sources) {
        const MovementSource& s = *l.source;
        json.beginObject();
        // An empty flag becomes a JSON null, where the tables show "-".
        if (*s.flag) json.key("flag").string(s.flag);
        else json.key("flag").null();
        json.key("table").string(s.table);
        json.key("product_column").string(s.productColumn);
        json.key("warehouse_column").string(s.stockColumn);
        json.key("summed_columns").beginArray();
        for (const char* column : s.summedColumns) json.string(column);
        json.endArray();
        // The sign and the summed columns stay separate fields here, so a reader need not take
        // apart a text such as "-(QTY + GIVE_QTY)".
        json.key("sign").integer(s.sign);
        if (s.dateColumn) json.key("date_column").string(s.dateColumn);
        else json.key("date_column").null();
        json.key("lines").integer(l.lines);
        json.key("quantity").optionalString(l.quantity);
        // The explicit optional gives both branches one type; a missing date comes out as null.
        json.key("latest_date").optionalString(l.latestDate ? std::optional(utf8(*l.latestDate)) : std::nullopt);
        json.endObject();
    }
    json.endArray();
    // `summed` tells apart two cases that both give a null `total`. An unset total gives false and
    // null, a total that is itself null gives true and null, and a total of 12 gives true and
    // "12".
    json.key("summed").boolean(f.total.has_value());
    json.key("total").optionalString(f.total ? *f.total : std::nullopt);
    json.key("stored").optionalString(f.value.stored);
    json.key("recomputed").optionalString(f.value.recomputed);
    json.key("difference").optionalString(f.value.difference);
    // A warehouse that is not recounted is written in only to zero a product without stock.
    json.key("written").boolean(w.balanceRows > 0 && (w.recounted || noStock));
    json.key("outcome").string(outcomeOf(w, f, noStock));
    json.endObject();
}

// Adds its fields to an object that is already open. The caller opens and closes it, and can
// therefore add `full_correction` beside them.
void writeRecomputedJson(JsonWriter& json, const Recomputed& r) {
    writeComparedJson(json, r.stored, r.recomputed, r.difference);
}

// ---- HTML

std::string cell(const db::Value& v) { return v ? html::numberCell(*v) : html::textCell("null"); }
// A source without lines sorts below every quantity.
constexpr const char* kNoQuantityCell = "<td class=\"num\" data-sort=\"\">-</td>";

// The sources of a recounted balance as a sortable table and a bar chart of their quantities.
void writeSourcesHtml(std::ostream& out, const BalanceFigures& f, const std::string& id) {
    // The headings, flags and cells of a row have to stay in step. `id` names the table and, with
    // "-chart" added, the chart, so each call on a page needs an id of its own.
    html::Table table{{html::label("類別", "Kind"), html::label("資料表", "Table"), html::label("倉庫欄", "Warehouse column"),
                       html::label("數量欄", "Summed"), html::label("日期欄", "Date column"), html::label("筆數", "Lines"),
                       html::label("數量", "Quantity"), html::label("最後日期", "Latest date")},
                      {false, false, false, false, false, true, true, false},
                      {}};
    std::vector<html::Bar> bars;
    for (const SourceLines& l : f.sources) {
        const MovementSource& s = *l.source;
        table.rows.push_back({html::textCell(*s.flag ? s.flag : "-"), html::textCell(sourceTable(s)),
                              html::textCell(s.stockColumn), html::textCell(signedTerms(s)),
                              html::textCell(s.dateColumn ? s.dateColumn : "-"), html::numberCell(std::to_string(l.lines)),
                              l.lines ? cell(l.quantity) : kNoQuantityCell, html::textCell(latest(l))});
        // A source without lines or with a null sum keeps its table row but gets no bar. strtod
        // serves only the bar's length, as the exact text is passed beside it; on text that is not
        // a number it returns 0 instead of throwing.
        if (l.lines && l.quantity)
            bars.push_back({(*s.flag ? std::string(s.flag) + " " : "") + s.table, std::strtod(l.quantity->c_str(), nullptr),
                            *l.quantity});
    }
    html::sortableTable(out, id, table);
    // With no bar to draw the chart is left out, heading and all.
    if (!bars.empty()) html::barChart(out, id + "-chart", html::label("各來源數量", "Quantity by source"), bars);
}

// Shows the three figures for a warehouse that is not recounted as well, and "(no row)" where the
// product has no balance there; the text form prints no figures when both apply.
void writeBalanceHtml(std::ostream& out, const WarehouseExplanation& w, const BalanceFigures& f, bool onHand,
                      bool noStock, const std::string& id) {
    out << "<h3>" << (onHand ? html::label("現有數量", "On hand") : html::label("借出數量", "Lent"))
        << " <code>STORE_QTY." << columnOf(onHand) << "</code></h3>\n";
    if (w.recounted) writeSourcesHtml(out, f, id);
    out << "<p>";
    // balanceOutcome returns plain text with quotes and database values in it, so each sentence is
    // escaped here.
    for (const std::string& sentence : balanceOutcome(w, f, onHand, noStock)) out << html::escape(sentence) << ' ';
    out << "</p>\n<dl class=\"facts\">"
        << "<dt>" << html::label("現存", "Stored") << "</dt><dd>"
        << html::escape(w.balanceRows ? shown(f.value.stored) : "(no row)") << "</dd>"
        << "<dt>" << html::label("重算", "Recomputed") << "</dt><dd>" << html::escape(shown(f.value.recomputed)) << "</dd>"
        << "<dt>" << html::label("差異", "Difference") << "</dt><dd>" << html::escape(shown(f.value.difference))
        << "</dd></dl>\n";
}

} // namespace

// Tells in sentences what a correction does to one balance: first the pass's total, then the
// zeroing of a product without stock, then remarks on the number of balance rows. The order
// matters, since a later sentence can overrule an earlier one: a total of 7 may be followed by "is
// zeroed". The sentences are neither escaped nor made fit for a terminal; that is left to the
// caller.
std::vector<std::string> balanceOutcome(const WarehouseExplanation& w, const BalanceFigures& f, bool onHand,
                                        bool noStock) {
    const std::string column = columnOf(onHand);
    std::vector<std::string> sentences;
    // Without a pass there is no total to describe, so this branch returns early. Only the
    // product's lack of stock decides between zeroing and leaving the balance alone.
    if (!w.recounted) {
        sentences.push_back(noStock ? "No pass sums this warehouse, but the product keeps no stock (STOCK_QTY 'N'): "
                                      "a correction zeroes " + column + " in every warehouse, this one included."
                                    : "No pass sums this warehouse: a correction leaves " + column + " as it is.");
        if (w.balanceRows == 0) sentences.push_back("The product has no balance row here: nothing is written.");
        return sentences;
    }
    // `total` has two levels. Unset means that the pass found nothing to sum and leaves the column
    // alone; set but null means that there were lines and none gave a number. In the second case
    // the two columns part: NOW_QTY gets 0, while the write to LEND_QTY would fail.
    if (!f.total) {
        sentences.push_back(onHand ? "No opening balance and no lines: the pass leaves NOW_QTY as it is."
                                   : "No lending lines: the pass leaves LEND_QTY as it is.");
    } else if (!*f.total) {
        sentences.push_back(onHand ? "Every line gives null: the pass writes 0."
                                   : "Every lending line gives null: the pass's write would fail.");
    } else {
        std::string total = "The pass's total is " + **f.total;
        // Mentions the written value only when its text differs from the total's: a total of
        // 1.23456 written as 1.235 gives "written rounded to three decimals: 1.235". For a product
        // without stock this is skipped, because there the difference comes from the zeroing,
        // which the next sentence explains.
        if (!noStock && f.value.recomputed && *f.value.recomputed != **f.total)
            total += onHand ? ", written rounded to three decimals: " + *f.value.recomputed
                            : ", which " + column + " holds as " + *f.value.recomputed;
        sentences.push_back(total + ".");
    }
    if (noStock) sentences.push_back("The product keeps no stock (STOCK_QTY 'N'): " + column + " is zeroed.");
    if (w.balanceRows == 0) sentences.push_back("The product has no balance row here: nothing is written.");
    // Warns that the stored value shown speaks for the first row only, though a correction writes
    // to them all.
    if (w.balanceRows > 1)
        sentences.push_back("The product has " + std::to_string(w.balanceRows) +
                            " balance rows here: each is written; the first is shown.");
    return sentences;
}

// Text from the database goes through terminalText before it reaches the terminal, and an id goes
// through utf8 and shownId before that.
void writeExplanationText(std::ostream& out, const BalanceExplanation& e) {
    out << "Product " << terminalText(shownId(utf8(e.product)))
        << (productName(e).empty() ? "" : " " + terminalText(productName(e)))
        << ": STOCK_QTY " << terminalText(shown(e.stockQty))
        << ", MS " << terminalText(shown(e.ms))
        << "; sales returns counted " << (e.splitReturns ? "in their split warehouses" : "in their own warehouse")
        << "; lines dated from " << recount::kCutOffDate << "\n";
    // On hand and lent are written as a pair with the same noStock, because having no stock is a
    // property of the product and not of a warehouse.
    for (const WarehouseExplanation& w : e.warehouses) {
        out << "\nWarehouse " << terminalText(shownId(utf8(w.stockId)))
            << (w.name.empty() ? "" : " " + terminalText(utf8(w.name))) << notRecounted(w) << '\n';
        writeBalanceText(out, w, w.onHand, true, e.noStock);
        writeBalanceText(out, w, w.lent, false, e.noStock);
    }
    out << '\n';
    writeTotalsText(out, e);
}

// Calls must keep the writer's nesting: a key, then exactly one value, and an end for each begin.
// Quantities are written as strings or null, so their decimals stay as they were read, while
// counts are integers.
void writeExplanationJson(std::ostream& out, const BalanceExplanation& e) {
    JsonWriter json(out);
    json.beginObject();
    json.key("schema_version").integer(kJsonSchemaVersion);
    json.key("command").string("explain");
    // Ids and warehouse names are handed to json.id as they are, without the utf8 call the other
    // two formats make first.
    json.id("product", e.product);
    writeProductNameJson(json, e.productName);
    json.key("stock_qty").optionalString(e.stockQty);
    json.key("ms").optionalString(e.ms);
    json.key("split_returns").boolean(e.splitReturns);
    json.key("cut_off_date").string(recount::kCutOffDate);
    json.key("warehouses").beginArray();
    for (const WarehouseExplanation& w : e.warehouses) {
        json.beginObject();
        json.id("warehouse", w.stockId);
        json.id("name", w.name);
        json.key("listed").boolean(w.listed);
        json.key("recounted").boolean(w.recounted);
        json.key("balance_rows").integer(static_cast<long long>(w.balanceRows));
        // Only the key is written here, as writeBalanceJson opens and closes the object that forms
        // its value.
        json.key("on_hand");
        writeBalanceJson(json, w, w.onHand, true, e.noStock);
        json.key("lent");
        writeBalanceJson(json, w, w.lent, false, e.noStock);
        json.endObject();
    }
    json.endArray();
    json.key("balance_rows").beginArray();
    for (const auto& r : e.balanceRows) {
        json.beginObject();
        json.id("warehouse", r.stockId);
        json.key("listed").boolean(r.listed);
        json.key("recounted").boolean(r.recounted);
        json.key("now_qty").optionalString(r.now);
        json.key("before_qty").optionalString(r.before);
        json.key("lend_qty").optionalString(r.lend);
        json.endObject();
    }
    json.endArray();
    json.key("product_totals").beginObject();
    // The pairs hold pointers into `e`, so the totals are not copied and one loop gives the three
    // columns the same fields.
    for (const auto& [column, total] : {std::pair("NOW_QTY", &e.now), std::pair("BEFORE_QTY", &e.before),
                                        std::pair("LEND_QTY", &e.lend)}) {
        json.key(column).beginObject();
        writeRecomputedJson(json, total->value);
        json.key("full_correction").optionalString(total->fullCorrection);
        json.endObject();
    }
    json.key("STD_COST").beginObject();
    // When this is false the comparison fields below are left out, not written as null, so a
    // reader should test it first. `bill_lines` is present either way.
    json.key("recomputed_from_bill").boolean(e.stdCost.has_value());
    json.key("bill_lines").integer(e.billLines);
    if (e.stdCost) writeRecomputedJson(json, *e.stdCost);
    json.endObject();
    json.endObject();
    json.endObject();
}

// Follows the order of the text form. `product` is converted but not yet escaped, so each place
// that puts it into the body markup has to call html::escape.
void writeExplanationHtml(std::ostream& out, const BalanceExplanation& e) {
    const std::string product = shownId(utf8(e.product));
    html::Page page(out, "庫存數量說明 Balance explanation " + product);
    out << "<h1>" << html::label("庫存數量說明", "Why the balances are what they are") << " " << html::escape(product)
        << "</h1>\n<dl class=\"facts\">"
        << "<dt>" << html::label("品號", "Product") << "</dt><dd>" << html::escape(product) << "</dd>"
        << (productName(e).empty()
                ? ""
                : "<dt>" + html::label("品名", "Name") + "</dt><dd>" + html::escape(productName(e)) + "</dd>")
        << "<dt>STOCK_QTY</dt><dd>" << html::escape(shown(e.stockQty)) << "</dd>"
        << "<dt>MS</dt><dd>" << html::escape(shown(e.ms)) << "</dd>"
        << "<dt>" << html::label("銷退", "Sales returns") << "</dt><dd>"
        << (e.splitReturns ? "in their split warehouses" : "in their own warehouse") << "</dd>"
        << "<dt>" << html::label("起算日", "Lines dated from") << "</dt><dd>" << recount::kCutOffDate
        << "</dd></dl>\n";
    // The index goes into the element ids, as in "w0-on-hand" and "w0-lent", with "-chart" added
    // for the charts. It is unique on the page and free of the "/" or other characters that a
    // warehouse id may contain.
    for (size_t i = 0; i < e.warehouses.size(); ++i) {
        const WarehouseExplanation& w = e.warehouses[i];
        out << "<h2>" << html::label("倉庫", "Warehouse") << " " << html::escape(shownId(utf8(w.stockId))) << " "
            << html::escape(utf8(w.name));
        if (!w.recounted) out << " " << html::label("不重算", "not recounted");
        out << "</h2>\n";
        writeBalanceHtml(out, w, w.onHand, true, e.noStock, "w" + std::to_string(i) + "-on-hand");
        writeBalanceHtml(out, w, w.lent, false, e.noStock, "w" + std::to_string(i) + "-lent");
    }

    out << "<h2>" << html::label("產品總數", "Product totals") << " <code>PRODUCT</code></h2>\n";
    html::Table rows{{html::label("倉庫", "Warehouse"), html::label("倉庫表", "Listed"), html::label("重算", "Recounted"),
                      "NOW_QTY", "BEFORE_QTY", "LEND_QTY"},
                     {false, false, false, true, true, true},
                     {}};
    // Null quantities go through cell, which writes them as a text cell reading "null" instead of
    // a number cell.
    for (const auto& r : e.balanceRows)
        rows.rows.push_back({html::textCell(shownId(utf8(r.stockId))), html::textCell(yesNo(r.listed)),
                             html::textCell(yesNo(r.recounted)), cell(r.now), cell(r.before), cell(r.lend)});
    html::sortableTable(out, "balance-rows", rows);
    html::Table totals{{html::label("欄位", "Column"), html::label("現存", "Stored"), html::label("重算", "Recomputed"),
                        html::label("差異", "Difference"), html::label("全部校正", "Full correction"),
                        html::label("來源", "From")},
                       {false, true, true, true, true, false},
                       {}};
    // The HTML twin of the lambda in writeTotalsText: six cells in the order of the headings, with
    // `zeroed` affecting only the origin text and not the figures.
    auto total = [&](const char* column, const ProductTotal& t, bool zeroed) {
        totals.rows.push_back({html::textCell(column), cell(t.value.stored), cell(t.value.recomputed),
                               cell(t.value.difference), cell(t.fullCorrection),
                               html::textCell(totalOrigin(e, column, zeroed))});
    };
    total("NOW_QTY", e.now, true);
    total("BEFORE_QTY", e.before, false);
    total("LEND_QTY", e.lend, true);
    // As in the text form, "-" stands for a cost that was not recomputed, and the last cell says
    // under which condition it would be.
    if (e.stdCost)
        totals.rows.push_back({html::textCell("STD_COST"), cell(e.stdCost->stored), cell(e.stdCost->recomputed),
                               cell(e.stdCost->difference), cell(e.stdCost->recomputed),
                               html::textCell(stdCostOrigin(e))});
    else
        totals.rows.push_back({html::textCell("STD_COST"), html::textCell("-"), html::textCell("-"),
                               html::textCell("-"), html::textCell("-"), html::textCell(stdCostOrigin(e))});
    html::sortableTable(out, "product-totals", totals);
    out << "<p>";
    for (const std::string& note : rollUpNotes(e)) out << html::escape(note) << ' ';
    out << "</p>\n";
}

} // namespace vornel::batch
