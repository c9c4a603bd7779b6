/*
 * Generates EXECUTE BLOCK texts that do many writes or reads in one execution. writeBlock declares
 * the inputs of every run, then loops over the runs: each copies its inputs into shared variables,
 * picks a statement by number, updates the rows it finds and returns their keys and their values
 * before and after. readBlock writes out one select per key instead. Both take their parameter
 * names from inputs, and the caller must bind values in the order the ? are declared.
 */
#include "recount/sql/WriteBlock.h"


#include <stdexcept>

namespace vornel::recount {
namespace {

std::string typeOf(const BalanceTable& table, const char* column) {
    return std::string("TYPE OF COLUMN ") + table.name + "." + column;
}

// `text` with each ? outside quotes replaced by the next of `names`.
std::string named(const std::string& text, const std::vector<std::string>& names, size_t& next) {
    std::string out;
    bool quoted = false;
    for (char c : text) {
        // A doubled quote inside a literal flips this twice, so the text after it still counts as
        // quoted. `next` belongs to the caller, so the numbering can run on from one text into
        // another.
        if (c == '\'') quoted = !quoted;
        if (c == '?' && !quoted) {
            if (next >= names.size()) throw std::logic_error("a statement has more ? than its parameter columns");
            out += ":" + names[next++];
        } else {
            out += c;
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

// Input parameters of run `run`, each typed as its column, bound by ?.
std::vector<std::string> inputs(const BalanceTable& table, const std::vector<const char*>& columns, size_t run,
                                std::vector<std::string>& names) {
    std::vector<std::string> declared;
    // Callers reuse `names` from run to run; it ends up holding this run's names alone, such as
    // A2_0 and A2_1 for run 2 with two columns.
    names.clear();
    for (size_t p = 0; p < columns.size(); ++p) {
        names.push_back("A" + std::to_string(run) + "_" + std::to_string(p));
        declared.push_back(names.back() + " " + typeOf(table, columns[p]) + " = ?");
    }
    return declared;
}

} // namespace

std::string writeBlock(const std::vector<BalanceUpdate>& statements, size_t runs) {
    // The list must not be empty. The table, key, changed columns and parameter columns are taken
    // from the first statement for all of them.
    const BalanceUpdate& update = statements.front();
    const BalanceTable& table = update.table;
    std::vector<std::string> outputs, targets, returning;
    for (size_t k = 0; k < table.key.size(); ++k) {
        outputs.push_back("K" + std::to_string(k) + " " + typeOf(table, table.key[k]));
        targets.push_back(":K" + std::to_string(k));
        returning.push_back(std::string("OLD.") + table.key[k]);
    }
    for (size_t c = 0; c < update.columns.size(); ++c) {
        const std::string n = std::to_string(c);
        outputs.push_back("B" + n + " " + typeOf(table, update.columns[c]));
        outputs.push_back("N" + n + " " + typeOf(table, update.columns[c]));
        targets.push_back(":B" + n);
        targets.push_back(":N" + n);
        returning.push_back(std::string("OLD.") + update.columns[c]);
        returning.push_back(std::string("NEW.") + update.columns[c]);
    }

    // The statements are written once, in a loop over the runs that first takes the
    // run's inputs into S and P0, P1, ...: no procedure declared inside the block, which
    // servers before 3.0 cannot run, and no copy of the statements per run.
    std::string locals = "DECLARE VARIABLE S INTEGER;\nDECLARE VARIABLE L CHAR(8) CHARACTER SET OCTETS;\n";
    std::vector<std::string> params;
    for (size_t p = 0; p < update.params.size(); ++p) {
        params.push_back("P" + std::to_string(p));
        locals += "DECLARE VARIABLE " + params.back() + " " + typeOf(table, update.params[p]) + ";\n";
    }

    std::vector<std::string> declared, names;
    std::string choose;
    for (size_t run = 0; run < runs; ++run) {
        const std::string which = "S" + std::to_string(run);
        // Values are bound in the order of these declarations: two runs of two parameters take S0,
        // A0_0, A0_1, S1, A1_0, A1_1.
        declared.push_back(which + " INTEGER = ?");
        for (std::string& d : inputs(table, update.params, run, names)) declared.push_back(std::move(d));
        choose += "    IF (R = " + std::to_string(run) + ") THEN BEGIN S = :" + which + ";";
        for (size_t p = 0; p < names.size(); ++p) choose += " " + params[p] + " = :" + names[p] + ";";
        choose += " END\n";
    }

    std::string body;
    for (size_t s = 0; s < statements.size(); ++s) {
        const BalanceUpdate& statement = statements[s];
        size_t next = 0;
        // The set clause is numbered before the condition: `X = ?` with `K = ? AND X IS NOT
        // DISTINCT FROM ?` gives :P0, then :P1 and :P2, so params must list its columns in that
        // order.
        const std::string set = named(statement.set, params, next);
        const std::string where = named(statement.where, params, next);
        if (next != params.size()) throw std::logic_error("a statement has fewer ? than its parameter columns");
        // A null S equals no index, so such a run falls through every branch and returns no row.
        body += std::string(s ? "    ELSE " : "    ") + "IF (S = " + std::to_string(s) + ") THEN\n";
        body += std::string("    FOR SELECT RDB$DB_KEY FROM ") + table.name;
        if (!where.empty()) body += " WHERE " + where;
        if (statement.firstRowOnly) body += " ROWS 1";
        // RETURNING with INTO takes a single row, so each row found is updated alone through its
        // RDB$DB_KEY, and SUSPEND hands out its values before the next row overwrites them.
        body += " INTO :L DO BEGIN\n      UPDATE " + std::string(table.name) + " SET " + set +
                " WHERE RDB$DB_KEY = :L RETURNING " + joined(returning, ", ") + " INTO " + joined(targets, ", ") +
                ";\n      SUSPEND;\n    END\n";
    }
    return "EXECUTE BLOCK (" + joined(declared, ", ") + ")\nRETURNS (R INTEGER, " + joined(outputs, ", ") +
           ")\nAS\n" + locals + "BEGIN\n  R = 0;\n  WHILE (R < " + std::to_string(runs) +
           ") DO BEGIN\n    S = NULL;\n" + choose + body + "    R = R + 1;\n  END\nEND";
}

std::string readBlock(const BalanceTable& table, const char* column, size_t keys) {
    std::vector<const char*> keyColumns(table.key.begin(), table.key.end());
    std::vector<std::string> declared, names;
    std::string body;
    for (size_t k = 0; k < keys; ++k) {
        for (std::string& d : inputs(table, keyColumns, k, names)) declared.push_back(std::move(d));
        std::vector<std::string> tests;
        for (size_t c = 0; c < keyColumns.size(); ++c) tests.push_back(std::string(keyColumns[c]) + " = :" + names[c]);
        // R is set before the select so that each row carries its key's index; several rows with
        // equal keys come back under the same R.
        body += "  R = " + std::to_string(k) + "; FOR SELECT " + column + " FROM " + table.name + " WHERE " +
                joined(tests, " AND ") + " INTO :V DO SUSPEND;\n";
    }
    return "EXECUTE BLOCK (" + joined(declared, ", ") + ")\nRETURNS (R INTEGER, V " + typeOf(table, column) +
           ")\nAS\nBEGIN\n" + body + "END";
}

} // namespace vornel::recount
