#include "app/FrmVornel.h"
#include "app/LogMemo.h"
#include "app/RunSummaryLines.h"
#include "tests/app/QtTestMain.h"
#include "tests/app/RecordingBoxes.h"
#include "tests/support/TestDatabase.h"

#include <QPushButton>
#include <QRegularExpression>

#include <memory>

using vornel::app::runSummaryLines;
using vornel::app::shellWord;
using vornel::app::TFormVornel;
using vornel::recount::ChangeTally;
using vornel::recount::RunResult;
using vornel::recount::Stage;
using vornel::test::RecordingBoxes;

Q_DECLARE_METATYPE(RunResult)

namespace {

RunResult result(bool completed, std::optional<ChangeTally> changes, const char* journal = "/j/vornel-1.csv") {
    RunResult r;
    r.completed = completed;
    r.changes = std::move(changes);
    if (journal) r.journalFile = journal;
    r.warehousesRecounted = 3;
    r.stageTimes = {{Stage::ScrapCleanUp, {}}};
    return r;
}

ChangeTally tally(std::map<std::string, std::size_t> byTable, std::size_t rowsDeleted) {
    ChangeTally t;
    for (const auto& [table, count] : byTable) t.values += count;
    t.valuesByTable = std::move(byTable);
    t.rowsDeleted = rowsDeleted;
    return t;
}

const QStringList kUndoLines{
    QStringLiteral("異動日誌 / change journal: /j/vornel-1.csv"),
    QStringLiteral("先查看復原會還原什麼 / first see what an undo would restore: vornel-batch undo /j/vornel-1.csv --check"),
    QStringLiteral("復原這次校正 / undo this correction: vornel-batch undo /j/vornel-1.csv")};
const QString kCompleted = QStringLiteral("校正完成 / correction completed");
const QString kFailed =
    QStringLiteral("校正失敗,已做的變更都在異動日誌中 / the correction failed; what it changed is in its journal");
const QString kTimed = QStringLiteral("重算 3 個倉庫,耗時 12.3 秒 / warehouses recounted: 3, 12.3 s");

QString scrapLines(int count) { return QStringLiteral("刪除報廢明細 / scrap lines deleted: %1").arg(count); }

} // namespace

// The summary's text for each kind of outcome, from the run's result alone.
class RunSummaryLinesTest : public QObject {
    Q_OBJECT
private slots:
    void lines_data() {
        QTest::addColumn<RunResult>("result");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("completed")
            << result(true, tally({{"PRODUCT", 6}, {"STORE_QTY", 12}}, 1))
            << QStringList{kCompleted, QStringLiteral("變更數值 / values changed: 18 (STORE_QTY 12, PRODUCT 6)"),
                           scrapLines(1), kTimed} + kUndoLines;
        // Both tables always; one the console's summary would also count comes after them.
        QTest::newRow("one table and another")
            << result(true, tally({{"STORE_QTY", 2}, {"OTHER", 1}}, 0))
            << QStringList{kCompleted, QStringLiteral("變更數值 / values changed: 3 (STORE_QTY 2, PRODUCT 0, OTHER 1)"),
                           scrapLines(0), kTimed} + kUndoLines;
        QTest::newRow("nothing to undo")
            << result(true, tally({}, 0))
            << QStringList{kCompleted, QStringLiteral("變更數值 / values changed: 0 (STORE_QTY 0, PRODUCT 0)"),
                           scrapLines(0), kTimed, kUndoLines.first()};
        QTest::newRow("only a scrap line")
            << result(true, tally({}, 2))
            << QStringList{kCompleted, QStringLiteral("變更數值 / values changed: 0 (STORE_QTY 0, PRODUCT 0)"),
                           scrapLines(2), kTimed} + kUndoLines;
        QTest::newRow("failed half-way")
            << result(false, tally({{"STORE_QTY", 1}}, 1))
            << QStringList{kFailed, QStringLiteral("變更數值 / values changed: 1 (STORE_QTY 1, PRODUCT 0)"),
                           scrapLines(1), kTimed} + kUndoLines;
        RunResult unread = result(false, std::nullopt);
        unread.journalUnread = "cannot read the journal /j/vornel-1.csv: Permission denied";
        QTest::newRow("journal unread")
            << unread
            << QStringList{kFailed,
                           QStringLiteral("異動日誌無法讀回 / the journal could not be read back: cannot read the "
                                          "journal /j/vornel-1.csv: Permission denied"),
                           kTimed} + kUndoLines;
        QTest::newRow("refused before its first write")
            << RunResult()
            << QStringList{QStringLiteral("校正失敗,未變更任何數值 / the correction failed before it changed anything")};
    }

    void lines() {
        QFETCH(RunResult, result);
        QTEST(runSummaryLines(result, std::chrono::milliseconds(12340)), "expected");
    }

    // The undo command is copied into a shell: whatever the journal's folder is called,
    // the file stays one word there.
    void journalIsOneShellWord_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("shown"); // on the journal's own line
        QTest::newRow("plain") << QByteArray("/home/op/.local/share/vornel/journal/vornel-20250301-140509123-4711.csv")
                               << "/home/op/.local/share/vornel/journal/vornel-20250301-140509123-4711.csv"
                               << "/home/op/.local/share/vornel/journal/vornel-20250301-140509123-4711.csv";
        QTest::newRow("blank and quote") << QByteArray("/srv/my store's/j.csv") << R"('/srv/my store'\''s/j.csv')"
                                         << "/srv/my store's/j.csv";
        QTest::newRow("shell characters") << QByteArray("/j/$(rm -rf ~)`x`;*.csv") << "'/j/$(rm -rf ~)`x`;*.csv'"
                                          << "/j/$(rm -rf ~)`x`;*.csv";
        QTest::newRow("Chinese") << QByteArray("/資料/日誌.csv") << QStringLiteral("'/資料/日誌.csv'")
                                 << QStringLiteral("/資料/日誌.csv");
        QTest::newRow("newline") << QByteArray("/j/a\nb'\\.csv") << R"($'/j/a\x0Ab\'\\.csv')" << R"($'/j/a\x0Ab\'\\.csv')";
        QTest::newRow("no UTF-8") << QByteArray("/j/\xA6\xDB.csv") << R"($'/j/\xA6\xDB.csv')" << R"($'/j/\xA6\xDB.csv')";
    }

    void journalIsOneShellWord() {
        QFETCH(QByteArray, file);
        QTEST(shellWord(file.toStdString()), "word");
        RunResult r = result(true, tally({{"STORE_QTY", 1}}, 0), nullptr);
        r.journalFile = file.toStdString();
        const QStringList lines = runSummaryLines(r, {});
        QFETCH(QString, shown);
        QFETCH(QString, word);
        QCOMPARE(lines.at(lines.size() - 3), QStringLiteral("異動日誌 / change journal: ") + shown);
        QVERIFY(lines.last().endsWith(QStringLiteral(": vornel-batch undo ") + word));
    }
};

// The window's log after a run: the system's own lines, then the summary.
class WindowRunSummaryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<vornel::test::TestDatabase> database_;
    RecordingBoxes boxes_;

    // Presses the on-hand button and returns the log.
    QStringList run(std::unique_ptr<TFormVornel>& form) {
        form = std::make_unique<TFormVornel>(QStringList{}, boxes_, database_->definitionFile());
        form->show();
        QTest::mouseClick(form->bsSkinButton1, Qt::LeftButton);
        return form->bsSkinMemo21->toPlainText().split(QLatin1Char('\n'));
    }

    // Where the summary starts: its heading says how the run ended (the whole line must match).
    static qsizetype summaryStart(const QStringList& log) {
        return log.lastIndexOf(QRegularExpression(QStringLiteral("校正(完成|失敗).*")));
    }
    static QStringList summaryOf(const QStringList& log) { return log.mid(summaryStart(log)); }

    static QString journalOf(const TFormVornel& form) {
        const auto& file = form.run().journalFile();
        return file ? QString::fromStdString(file->string()) : QString();
    }

    // The server the run reached, as the engine names its version.
    QString serverLine() const {
        return QStringLiteral("資料庫伺服器 / database server: Firebird ") +
               QString::fromStdString(
                   database_->value("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"));
    }

    static QStringList journalLines(const QString& journal) {
        return {QStringLiteral("異動日誌 / change journal: ") + journal,
                QStringLiteral("先查看復原會還原什麼 / first see what an undo would restore: vornel-batch undo ") +
                    journal + QStringLiteral(" --check"),
                QStringLiteral("復原這次校正 / undo this correction: vornel-batch undo ") + journal};
    }

    // The seconds vary: the line is checked by its form, then left out.
    static QStringList withoutSeconds(QStringList summary, int warehouses) {
        const QRegularExpression timed(
            QStringLiteral("^重算 %1 個倉庫,耗時 (\\d+\\.\\d) 秒 / warehouses recounted: %1, \\1 s$").arg(warehouses));
        const qsizetype at = summary.indexOf(timed);
        if (at < 0) return summary;
        summary.removeAt(at);
        return summary;
    }

private slots:
    void initTestCase() {
        try {
            database_ = std::make_unique<vornel::test::TestDatabase>("app_run_summary");
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    void cleanupTestCase() { database_.reset(); }

    void init() {
        boxes_ = {};
        database_->execScript(R"(
            DELETE FROM STOCK_ITEM;
            DELETE FROM PRODUCT;
            DELETE FROM STORE_QTY;
            DELETE FROM SAL_SUB;
            DELETE FROM LEND_SUB;
            DELETE FROM VOID_SUB;
            INSERT INTO STOCK_ITEM VALUES ('W1', 'Main');
            INSERT INTO STOCK_ITEM VALUES ('W/2', 'Consignment');
            INSERT INTO PRODUCT VALUES ('P1', 'Tea', 'Y', 'N', 1, 0, 0, 0);
            INSERT INTO PRODUCT VALUES ('P2', 'Cup', 'Y', 'N', 1, 5, 5, 0);
            INSERT INTO STORE_QTY VALUES ('P1', 'W1', 0, 10, 0);
            INSERT INTO STORE_QTY VALUES ('P2', 'W1', 5, 5, 0);
            INSERT INTO STORE_QTY VALUES ('P1', 'W/2', 0, 4, 0);
            INSERT INTO SAL_SUB VALUES ('P1', 'W1', 2, 0, '2024/03/01');
            INSERT INTO LEND_SUB VALUES ('P1', 'W1', 3, '2024/03/04');
            INSERT INTO VOID_SUB VALUES (NULL, 'W1', 100, '2024/03/05');
        )");
    }

    void completedRun() {
        std::unique_ptr<TFormVornel> form;
        const QStringList log = run(form);
        QVERIFY(boxes_.errors.empty());
        const QString journal = journalOf(*form);
        QVERIFY(QFile::exists(journal));
        // The system's own texts stay as they were, the summary comes after them.
        QVERIFY(log.contains(QStringLiteral("請稍待3-6分鐘,視主機速度而定...!")));
        QVERIFY(summaryStart(log) > 0);
        QCOMPARE(log.at(summaryStart(log) - 1), QStringLiteral("階段作業完成...!"));
        const QStringList summary = summaryOf(log);
        QCOMPARE(withoutSeconds(summary, 1),
                 (QStringList{QStringLiteral("校正完成 / correction completed"),
                              QStringLiteral("變更數值 / values changed: 4 (STORE_QTY 2, PRODUCT 2)"),
                              QStringLiteral("刪除報廢明細 / scrap lines deleted: 1"), serverLine()} +
                  journalLines(journal)));
        QCOMPARE(summary.size(), 8);
    }

    void failedRunNamesItsJournal() {
        // The on-hand correction cannot write the balance: the scrap clean-up and the lent
        // correction have written when it fails.
        database_->exec("CREATE EXCEPTION BALANCE_LOCKED 'on-hand balances are locked'");
        database_->exec("CREATE TRIGGER LOCK_BALANCE FOR STORE_QTY BEFORE UPDATE AS BEGIN "
                        "IF (NEW.NOW_QTY IS DISTINCT FROM OLD.NOW_QTY) THEN EXCEPTION BALANCE_LOCKED; END");
        struct Unlock {
            vornel::test::TestDatabase& database;
            ~Unlock() {
                try {
                    database.exec("DROP TRIGGER LOCK_BALANCE");
                    database.exec("DROP EXCEPTION BALANCE_LOCKED");
                } catch (const std::exception& e) {
                    qWarning("%s", e.what());
                }
            }
        } unlock{*database_};
        std::unique_ptr<TFormVornel> form;
        const QStringList summary = summaryOf(run(form));
        QCOMPARE(boxes_.errors.size(), size_t(1));
        QVERIFY(boxes_.errors[0].text.contains(QStringLiteral("on-hand balances are locked")));
        const QString journal = journalOf(*form);
        QVERIFY(QFile::exists(journal));
        QCOMPARE(withoutSeconds(summary, 0),
                 (QStringList{QStringLiteral("校正失敗,已做的變更都在異動日誌中 / the correction failed; what it "
                                             "changed is in its journal"),
                              QStringLiteral("變更數值 / values changed: 2 (STORE_QTY 1, PRODUCT 1)"),
                              QStringLiteral("刪除報廢明細 / scrap lines deleted: 1"), serverLine()} +
                  journalLines(journal)));
        QCOMPARE(summary.size(), 8);
    }

    void refusedRunChangedNothing() {
        // Two balance rows of one pair: refused before anything is written.
        database_->exec("INSERT INTO STORE_QTY VALUES ('P2', 'W1', 1, 1, 0)");
        std::unique_ptr<TFormVornel> form;
        const QStringList log = run(form);
        QCOMPARE(boxes_.errors.size(), size_t(1));
        QVERIFY(!form->run().journalFile());
        QCOMPARE(log.last(), QStringLiteral("校正失敗,未變更任何數值 / the correction failed before it changed anything"));
        QCOMPARE(database_->value("SELECT COUNT(*) FROM VOID_SUB"), std::string("1"));
    }
};

int main(int argc, char** argv) {
    return vornel::test::runQtTests<RunSummaryLinesTest, WindowRunSummaryTest>(argc, argv);
}

#include "RunSummaryTest.moc"
