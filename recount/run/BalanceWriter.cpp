/*
 * Collects balance writes into queues, runs each group as one prepared block in one transaction,
 * and reports the values that changed. add fills a queue, send empties it through execute, and
 * tell hands each run its changes after the commit. A group that fails is split by sendRowByRow,
 * except where trying again is pointless. write passes the queues by but shares execute, so its
 * changes are journaled in the same way.
 */
#include "recount/run/BalanceWriter.h"

#include "db/DbError.h"
#include "recount/FailurePlace.h"
#include "recount/sql/BalanceStatements.h"
#include "recount/sql/WriteBlock.h"

#include <algorithm>
#include <chrono>

namespace vornel::recount {
namespace {

// Statements one block can run: the same table, columns written and parameter columns.
std::string familyKey(const BalanceUpdate& update) {
    // A table T writing A and B with parameters P and Q gives "T A B / P Q"; the slash keeps
    // written columns apart from parameters.
    std::string key = update.table.name;
    for (const char* column : update.columns) key += std::string(" ") + column;
    key += " /";
    for (const char* param : update.params) key += std::string(" ") + param;
    return key;
}

// The texts stay in list order, because a run names its statement by its position in that list.
std::string statementsKey(const std::vector<BalanceUpdate>& statements) {
    std::string key;
    for (const BalanceUpdate& s : statements) key += updateText(s) + "\n";
    return key;
}

} // namespace

BalanceWriter::BalanceWriter(db::Database& db) : db_(db), groupSize_(kMaxRowsPerBlock) {}

// Writes still queued are not sent here, so flush has to come first.
BalanceWriter::~BalanceWriter() {
    endGroups();
    for (const auto& [key, block] : blocks_) db_.connection().forgetPrepared(block.text);
}

BalanceWriter::Block& BalanceWriter::block(const Queue& queue, size_t runs) {
    // A statement that joins the queue later changes this key, so a new block is prepared; the
    // earlier one stays prepared until the writer is destroyed.
    auto [it, made] = blocks_.try_emplace({familyKey(queue.statements.front()) + "\n" + statementsKey(queue.statements), runs});
    if (made) {
        it->second.text = writeBlock(queue.statements, runs);
        db_.connection().keepPrepared(it->second.text);
    }
    return it->second;
}

void BalanceWriter::add(const BalanceUpdate& update, db::Params values, std::string place, Written written) {
    Queue& queue = queues_[familyKey(update)];
    const std::string text = updateText(update);
    // Looks for a statement with the same text and appends the update if there is none; the index
    // found travels with the values and tells the block which statement to run.
    size_t statement = 0;
    while (statement < queue.statements.size() && updateText(queue.statements[statement]) != text) ++statement;
    if (statement == queue.statements.size()) queue.statements.push_back(update);
    queue.pending.push_back({statement, std::move(values), std::move(place), std::move(written)});
    if (queue.pending.size() >= groupSize_.rows()) send(queue);
}

void BalanceWriter::flush() {
    for (auto& [key, queue] : queues_) send(queue);
}

void BalanceWriter::flushBeforeFailing() noexcept {
    try {
        flush();
    } catch (...) {
    }
}

void BalanceWriter::endGroups() noexcept {
    try {
        db_.connection().endRetained();
    } catch (...) {
    }
}

size_t BalanceWriter::write(const BalanceUpdate& update, const db::Params& values) {
    // A queue of one statement lets execute serve a direct write; a size of 1 means no padding.
    const Queue alone{{update}, {}};
    std::vector<Pending> run{{0, values, {}, {}}};
    auto changes = execute(alone, run, 1, Patience::UntilBudget);
    tell(run, changes);
    // Counts values, not rows: two columns changed on three rows give 6.
    return changes.front().size();
}

void BalanceWriter::send(Queue& queue) {
    // The queue is emptied before anything is sent, so a later flush does not send these runs
    // again after a failure.
    std::vector<Pending> runs;
    runs.swap(queue.pending);
    if (runs.empty()) return;
    // Every group is padded to the largest block, so that a family of writes needs one
    // statement prepared, whatever size its groups take.
    const size_t size = kMaxRowsPerBlock;
    std::vector<std::vector<JournalEntry>> changes;
    try {
        // Several runs get a limited number of tries, since they can still be split; a lone run
        // cannot, so it waits for the whole budget.
        changes = execute(queue, runs, size, runs.size() > 1 ? Patience::Attempts : Patience::UntilBudget);
    } catch (const db::DbError& e) {
        // The program is stopping, or one row outlasted the patience: nothing more to try.
        if (db_.connection().cancelled() || (e.isConcurrencyConflict() && runs.size() < 2)) throw;
        // A lone run that failed for another reason than a conflict comes here too, so that its
        // place is added to the failure.
        sendRowByRow(queue, runs);
        return;
    }
    tell(runs, changes);
}

void BalanceWriter::sendRowByRow(const Queue& queue, const std::vector<Pending>& runs) {
    for (const Pending& run : runs) {
        std::vector<Pending> one{run};
        std::vector<std::vector<JournalEntry>> changes;
        // Each run commits before the next starts; a failure leaves the earlier ones written and
        // the later ones unsent.
        withPlace(run.place, [&] { changes = execute(queue, one, 1, Patience::UntilBudget); });
        tell(one, changes);
    }
}

std::vector<std::vector<JournalEntry>> BalanceWriter::execute(const Queue& queue, const std::vector<Pending>& runs,
                                                              size_t size, Patience patience) {
    const BalanceUpdate& update = queue.statements.front();
    Block& block = this->block(queue, size);
    const std::string& text = block.text;
    // The first execution carries the statement's preparation: it says nothing of what a
    // group costs the server.
    const bool timed = block.executed;
    block.executed = true;
    // Each run takes one slot for its statement index and one per parameter. With 2 parameters and
    // a size of 50, 3 runs fill 9 of 150 slots and the other 141 stay null.
    db::Params params;
    for (const Pending& run : runs) {
        // Parameters go by position, so one value too few would shift those of every later run.
        if (run.values.size() != update.params.size())
            throw std::logic_error("a write's values do not match its statement's parameters");
        params.push_back(std::to_string(run.statement));
        params.insert(params.end(), run.values.begin(), run.values.end());
    }
    // Runs that only fill the block run no statement.
    params.resize(size * (1 + update.params.size()));

    const BalanceTable& table = update.table;
    const size_t keys = table.key.size();
    std::vector<std::vector<JournalEntry>> changes(runs.size());
    std::uint64_t group = 0;
    auto work = [&](const db::SqlConnection::QueryFn& query) {
        // The transaction may run this again after a conflict, so what an earlier try collected is
        // dropped first.
        for (auto& c : changes) c.clear();
        const std::string time = journal_ ? journalTimeNow() : std::string();
        const auto started = std::chrono::steady_clock::now();
        const db::ResultSet rows = query(text, params);
        if (timed) groupSize_.took(runs.size(), std::chrono::steady_clock::now() - started);
        std::vector<JournalEntry> all;
        for (size_t r = 0; r < rows.rowCount(); ++r) {
            const size_t run = std::stoul(rows.at(r, 0).value_or("0"));
            const std::string product = rows.at(r, 1).value_or("");
            const std::string warehouse = keys > 1 ? rows.at(r, 2).value_or("") : "";
            for (size_t c = 0; c < update.columns.size(); ++c) {
                // A row holds the run, the key columns, then a before and after pair per column.
                // With two keys the first pair is in columns 3 and 4, the second in 5 and 6.
                const db::Value& before = rows.at(r, 1 + keys + 2 * c);
                const db::Value& after = rows.at(r, 2 + keys + 2 * c);
                if (before == after) continue;
                JournalEntry entry{table.name, product, warehouse, update.columns[c], before, after, time};
                all.push_back(entry);
                if (run < changes.size()) changes[run].push_back(std::move(entry));
            }
        }
        // On disk before the commit.
        group = journal_ ? journal_->writeAhead(all) : 0;
    };
    db_.connection().retainedTransaction(patience == Patience::UntilBudget, work);
    // Reached only if the transaction did not throw; group then comes from the last try, the one
    // that committed.
    if (journal_) journal_->committed(group);
    return changes;
}

void BalanceWriter::tell(const std::vector<Pending>& runs, std::vector<std::vector<JournalEntry>>& changes) {
    for (size_t i = 0; i < runs.size(); ++i) {
        changed_ += changes[i].size();
        if (runs[i].written) runs[i].written(changes[i]);
    }
}

} // namespace vornel::recount
