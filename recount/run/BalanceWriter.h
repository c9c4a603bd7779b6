#pragma once

#include "db/Database.h"
#include "recount/journal/Journal.h"
#include "recount/run/GroupSize.h"
#include "recount/sql/BalanceUpdate.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vornel::recount {

// The write path of a run: every write on a balance table goes through it, and every
// value it changes reaches the run's journal before the transaction that changed it
// commits.
//
// Writes keyed to one row as a rule wait in a group per statement; a group goes to the
// server as one execution of a block (writeBlock) in one short transaction, its
// changed values are journaled from what the block returns, and the transaction commits.
// A group meeting a till's row runs again as a whole a few times, then row by row, each
// for as long as the connection's patience lasts: a busy row delays the run, it does not
// fail it. A group that fails otherwise is sent again row by row, so that the rows before
// the failing one are written and the failure names its row. Groups grow while the
// server's share of their execution stays small (GroupSize).
class BalanceWriter {
public:
    explicit BalanceWriter(db::Database& db);
    ~BalanceWriter();
    BalanceWriter(const BalanceWriter&) = delete;
    BalanceWriter& operator=(const BalanceWriter&) = delete;

    // The journal of the writes from now on; none: they are not journaled.
    void journalInto(JournalWriter* journal) { journal_ = journal; }

    // Told, once a write's group committed, the values that write changed.
    using Written = std::function<void(const std::vector<JournalEntry>& changed)>;

    // Queues one write of `update` with `values` (as update.params name them); `place`
    // names it in a failure ("product 'P1'"). Sends the group once it is full.
    void add(const BalanceUpdate& update, db::Params values, std::string place, Written written = {});
    // Sends every write still waiting. Call it when the writes are done, and before a
    // failure leaves the stage, so the writes before it are written.
    void flush();
    // flush() for a stage a row of which failed: the writes queued before that row are
    // sent, so they stay written as they would one by one. Their own failure adds nothing
    // to the row's, which is the cause.
    void flushBeforeFailing() noexcept;
    // Groups go one after the other in one transaction, each committed as it is sent,
    // which saves a round trip a group; this ends that transaction. Call it when the
    // run's writes are done, so that no transaction stays open while nothing runs.
    // A failure to end it is no failure of the run: every group committed its work
    // already, and the transaction ends with the attachment.
    void endGroups() noexcept;

    // A write on any number of rows, sent now as one execution in one transaction, again
    // on a conflict for as long as the connection's patience lasts. Returns how many
    // values it changed.
    size_t write(const BalanceUpdate& update, const db::Params& values);

    // Values changed since the writer was made.
    size_t changed() const { return changed_; }
    db::Database& database() { return db_; }

private:
    struct Pending {
        size_t statement; // in its queue's statements
        db::Params values;
        std::string place;
        Written written;
    };
    // Writes of statements that change the same columns of a table and take the same
    // parameter columns, in the order they came: one block runs any of them.
    struct Queue {
        std::vector<BalanceUpdate> statements;
        std::vector<Pending> pending;
    };
    enum class Patience { Attempts, UntilBudget };

    void send(Queue& queue);
    // One execution of `runs` (padded to `size` runs) in one transaction; returns each
    // run's changes.
    std::vector<std::vector<JournalEntry>> execute(const Queue& queue, const std::vector<Pending>& runs,
                                                   size_t size, Patience patience);
    void sendRowByRow(const Queue& queue, const std::vector<Pending>& runs);
    void tell(const std::vector<Pending>& runs, std::vector<std::vector<JournalEntry>>& changes);
    struct Block {
        std::string text;
        bool executed = false;
    };
    Block& block(const Queue& queue, size_t runs);

    db::Database& db_;
    JournalWriter* journal_ = nullptr;
    GroupSize groupSize_;
    std::map<std::string, Queue> queues_; // by table, columns written and parameter columns
    std::map<std::pair<std::string, size_t>, Block> blocks_; // kept prepared, by statements and runs
    size_t changed_ = 0;
};

} // namespace vornel::recount
