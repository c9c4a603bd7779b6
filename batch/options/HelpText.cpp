/*
 * Builds the text that --help prints: a fixed description of the commands, the options block that
 * optionsHelp() supplies, and the table of exit statuses. The description is plain text, not
 * derived from the code it describes. Defaults such as 120 seconds, 90 days, 4 jobs or 3/7, the
 * file name patterns and the exit statuses are written out here, so a change to one of them
 * elsewhere has to be repeated by hand. The statuses 0 to 4 and 6 match the ExitStatus values;
 * those for signals are 128 plus the signal number, as in 128 + 2 = 130 for SIGINT.
 */
#include "batch/options/HelpText.h"
#include "batch/options/OptionTable.h"

namespace vornel::batch {

// Raw literals keep line breaks, quotes and indentation exactly as typed, so the text starts at
// the left margin and its line width is what the user sees. A closing parenthesis directly
// followed by a double quote would end the literal early, so the text must not contain that pair.
// The first literal ends with an empty line to set the options block apart, and the second opens
// with a line feed, which gives an empty line before "Exit status:" when the block ends with a
// line feed of its own. The two literals cannot be added to each other directly; optionsHelp()
// between them makes the concatenation work.
std::string helpText() {
    return R"(Usage: vornel-batch correct [--connections FILE] [--log FILE | --verbose] [--quiet]
                    [--max-changes N] [--format text|json] [--report FILE]... [PRODUCT]
       vornel-batch check [--format text|csv|csv-excel|json|html] [--report FILE]...
                    [--quiet] [--connections FILE] [PRODUCT]
       vornel-batch undo JOURNAL [--check] [--force-database] [--force-journal-owner]
                    [--store NAME] [--connections FILE] [--journal-dir DIR] [--format text|json]
       vornel-batch journals [--store NAME] [--journal-dir DIR] [--format text|json]
       vornel-batch explain PRODUCT [--warehouse W] [--format text|json|html]
                    [--connections FILE]
       vornel-batch fleet [SOURCE] [--check | --explain PRODUCT] [--jobs N] [--store-seconds S]
                    [--report-dir DIR] [--settings DIR] [--max-changes N] [--notify-drift N]
                    [--format text|csv|json|html]
       vornel-batch history DIR [--store NAME] [--recurring K/N] [--nights N]
                    [--format text|json|html | --pages PAGES_DIR]
       vornel-batch remove-objects [--check] [--connections FILE]
       vornel-batch --help | --version

Each command word also goes as an option, as scripts may give it: --check, --correct,
--undo JOURNAL, --journals, --explain PRODUCT, --history DIR, --fleet [SOURCE]. Without a
command the program changes nothing: it says so and exits with 2.

With correct: runs the full stock correction, as the window's on-hand button does:
deletes scrap lines without a product, corrects the lent quantities, recounts the on-hand
quantity of every warehouse (ids containing "/" are not recounted) and rebuilds the
product totals. With PRODUCT, corrects that one product as "vornel PRODUCT -a" does.
Every statement, or short group of writes, commits on its own; a failed run leaves what
it already wrote, and running it again rebuilds the values.
  The log lines (one per product and warehouse, in UTF-8) go to standard output when it
is a terminal or --verbose is given, to FILE with --log FILE, and nowhere otherwise: a
run nobody watches writes its stage lines and summary only. Progress goes to standard
error: a live line (percentage, warehouse, rows, time left) redrawn at most ten times a
second when it is a terminal, plain stage lines otherwise, with TERM=dumb or with
--quiet. Every run ends with one summary line on standard error: the values changed
per table, the scrap lines deleted, the warehouses recounted, the seconds taken and
the journal. When standard error is the systemd journal (JOURNAL_STREAM), each line
starts with its priority: <3> errors, <4> warnings and drift, <6> the rest.
  With --max-changes N, the correction first counts, as --check does, the values it
would change, and when there are more than N it changes nothing and exits with 4.
  An unknown PRODUCT changes nothing and exits with 2 (with --check too: a typo never
reads as "none differ"). The program warns when the definition file may be read by
group or others: it holds the password.
  A write that meets a row a till holds runs again; a busy row delays the run for up to
VORNEL_CONFLICT_SECONDS seconds (default 120) before the run fails on it.

  Every value the correction changes is recorded, with the value before and the value
written, in a change journal: a CSV file per run in the journal folder, named by the
run's store and start time (vornel-STORE-YYYYMMDD-HHMMSSmmm-PID.csv; the store is
--store, else the definition file's stem, else, for dbxconnections.ini, its database
file's; without one the name has none). Each group of writes is on disk in the journal
before it commits, so a run that dies leaves every value it changed in its journal. The
scrap lines it deletes are recorded whole. The folder is VORNEL_JOURNAL_DIR, else
$XDG_DATA_HOME/vornel/journal, else ~/.local/share/vornel/journal (with neither set, as
under a unit, a run refuses to guess one); journals older than VORNEL_JOURNAL_DAYS days
(default 90) are removed when a run starts. Standard error names the run's journal.

With --undo JOURNAL: puts back each value of the journal, newest first, where the
column still holds what the run wrote; a value that moved since (a posting, a later
run) is left alone and listed; deleted scrap lines come back where no line with the same
key is there. The journal is read whole first: a malformed line fails the undo before
anything is written. An undo runs only on the database the journal was made on (the
definition's Database and the server's creation time of the database), unless
--force-database is given, and never while a correction runs. The undo writes a journal
of its own. With --check it only lists what it would restore and what it would skip.
The summary line (values restored and skipped, scrap lines put back, counted as the
correction's summary counts them) goes to standard error. With JOURNAL last, the undo
takes the newest journal of a correction of the store (--store, else the definition's)
from the folders --journals lists; exit status 2 when there is none.

With remove-objects: lists what Vornel left in the database, its recount views (those
carrying its stamp; a view of the same name another program made stays) and its claim
table VORNEL_CLAIM, then drops them, claiming the database while it drops the views: it
is refused while a correction, an undo or another removal runs. With --check it only
lists them. The next correction makes its views again.

With --journals: lists the journals of the folder, newest first: start time, store,
database, mode, values changed, scrap lines deleted (apart from the values), whether the
run completed, file; with --store NAME, that store's only. Unless a folder is named, the
units' folder /var/lib/vornel/journal is listed too when this user may read it (root).

With --history DIR: reads the check reports NAME-YYYYMMDD.json in DIR (as the nightly
check unit keeps them; other files are passed over) and shows the trend, each store NAME
apart: per night the values differing and the sum of their differences' magnitudes
(exact, three decimals), in total and per warehouse, and the products that drift again
and again, in at least K of the last N nights that have a report (--recurring K/N,
default 3/7). The night is the date in the file name; of each store the last 90 nights
with a report are read (--nights N), older files are not. A report that cannot be
counted (not JSON, not a check of the whole store, a newer schema_version) is named on
standard error and skipped, never counted as a night without drift. First comes an
overview, one row per store: its state (the stores without a report of the latest night,
or whose latest report is unreadable, first, then those with drift), its latest night's
values differing and sum, the change against the night before, a trend of the last 30
nights and its count of recurring products. --store NAME shows that store alone (exit
status 2 when DIR has no report of it). --format html gives the overview page, or with
--store NAME that store's page; --pages PAGES_DIR writes the overview index.html and
each store's page NAME-history.html into PAGES_DIR, linked, each file whole (with
--store NAME: that store's page and the overview). Nothing is read from the database.

With --check: writes nothing and creates no view. In one read-only transaction it
recomputes what a correction would write (per-warehouse on-hand and lent quantities,
product totals, standard costs of products costed from their bill of materials) and
lists every stored value that differs: product, warehouse (or the product master),
column, stored value, recomputed value, difference. A summary line counts the rows
compared and the rows that differ, on standard error. With PRODUCT, checks what
correcting that product would change.

With --explain PRODUCT: writes nothing and creates no view. In one read-only transaction
it shows why each balance of the product is what it is: for every recounted warehouse
(or only W, with --warehouse W) each movement source of the on-hand recount (the opening
balance and every document kind, with its flag, table and columns): its line count,
signed quantity and latest document date; the pass's total, what a correction writes
(rounded to three decimals) and the stored NOW_QTY; the same for the lent quantity
(LEND_QTY). Then the product master's NOW_QTY, BEFORE_QTY, LEND_QTY and STD_COST,
stored and as the roll-ups make them, and where each comes from. The figures are the
drift check's. A W that is not listed in STOCK_ITEM exits with 2; one whose id contains
"/" is shown as not recounted, with what a correction leaves there.

Report pages: --format html (with --check) writes one self-contained HTML page: the
database, time, version and totals, bar charts of the drift per warehouse (with the
names of STOCK_ITEM), the 20 products with the largest absolute difference (with the
names of PRODUCT) and every value in a table that sorts by the column clicked. Labels
are in Traditional Chinese with the English beside them. The page loads nothing from
anywhere and prints on A4. --report FILE also writes the report to FILE, in the form
its name ends with (.html, .json or .csv), from the same run; it may be given more
than once. For a correction, the page and the CSV list each value the run changed,
from its journal, with the value before and the value written; the JSON is the run's
result. A report file is written whole (under a temporary name, then renamed) or not
at all, and a report that cannot be written fails the command (status 1).

With --fleet: the check (with --check), the explanation (with --explain PRODUCT) or the
correction of every store of a chain,
each store exactly as a single run with --connections DEFINITION would do it (its claim,
its journal, its rules for a live store), N stores at a time (--jobs, default 4: the
work runs on each store's server, and four keeps a server that holds several stores
gentle and this program small), each on its own connection. SOURCE is a folder of
definition files, one per store named by the file's stem (default /etc/vornel; its
dbxconnections.ini is no store), or a list file of definition files, one per line
(# comments; relative to the list's folder). A store that fails (a refused login, a
server that does not answer, a conflict) or runs longer than --store-seconds S
(default VORNEL_FLEET_STORE_SECONDS, else 1800; it is then stopped as a stop signal
stops a run) never stops the others; a stop signal stops the running stores and
starts no more. A store's settings, as the single-store units read them, come from
NAME.conf beside its definition (or in --settings DIR): KEY=VALUE lines as systemd's
EnvironmentFile= reads them, of which VORNEL_MAX_CHANGES (its correction's
--max-changes) and VORNEL_NOTIFY_DRIFT (its check is concerning above that many values
differing) are read; they win over --max-changes and --notify-drift, and a value that
is not a count fails that store alone. Standard output holds one summary: store, state
(clean, drift, corrected, explained, refused, duplicate rows, failed, timed out,
stopped, not run), values differing or changed, seconds, report or journal, message
(as a single run of the store says it; with the limit that refused it or that its
drift is above); as a table, CSV (with "concerning"), JSON (with each store's
database and limits) or the index page (--format). Stores are named by their names,
their definitions as the source names them, never by the source's folder. With
--report-dir DIR each store's page and JSON (check: STORE-YYYYMMDD.html and .json;
explanation: STORE-YYYYMMDD-explain.html and .json; correction:
STORE-YYYYMMDD-changes.html and .json) and log (STORE-YYYYMMDD.log) go into DIR, with the index
page fleet-YYYYMMDD.html, linking them, and fleet-YYYYMMDD.json. One line per store as
it ends and a summary line go to standard error. Exit status, the worst store's: 1 a
store failed or timed out, else 6 duplicate balance rows, else 4 a correction refused
by its --max-changes, else 3 drift, else 0.

)" + optionsHelp() + R"(
Exit status:
  0  done (with --check: nothing differs; with --fleet: in every store)
  1  failed; the error's message is on standard error (with --fleet: some store
     failed or timed out)
  2  bad usage; no product has the id PRODUCT (nothing checked or changed);
     --explain: W is not listed or not recounted
  3  --check: some stored values differ (with --fleet: in some store); --undo: some values had moved and were
     left alone
  4  the correction would change more values than --max-changes allows; nothing
     was changed (with --fleet: in some store)
  6  --check of every product: a product has more than one balance row in a
     warehouse, which a correction refuses (with --fleet: in some store)
  129, 130, 141, 143  stopped by SIGHUP, SIGINT, SIGPIPE (standard output closed) or
     SIGTERM (128 + the signal): the statement in progress is rolled back, what was
     committed before stays, the journal is left not completed, and standard error
     says where the run stopped
)";
}

} // namespace vornel::batch
