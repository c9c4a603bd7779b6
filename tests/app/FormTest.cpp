/*
 * Drives the main window against a real test database, with a recorder standing where message
 * boxes would open. Most tests build a fresh form through one helper, act on it through its
 * controls or its dispatch call, and then compare the window, the exit status and the recorded
 * boxes. The start-up failure tests build the form directly instead, since they need a definition
 * file of their own. The database is made once before the tests and shared by them, so a test that
 * changes rows has to put them back.
 */
#include "app/CaptionBar.h"
#include "app/FrmVornel.h"
#include "app/LogMemo.h"
#include "app/SkinGauge.h"
#include "db/DbError.h"
#include "db/TextCodec.h"
#include "tests/app/QtTestMain.h"
#include "tests/app/RecordingBoxes.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <memory>

using vornel::app::TFormVornel;
using vornel::recount::Gauge;
using vornel::test::RecordingBoxes;

namespace {

// A password no box may show.
const char* const kSecretPassword = "Secret-Pw-4711";

// The form and the run take and hold product ids and texts as Big5 bytes, while the tests write
// them as Unicode; expected values go through here before a byte comparison.
std::string big5(const QString& text) { return vornel::db::big5FromUtf8(text.toStdString()); }

} // namespace

class FormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<vornel::test::TestDatabase> database_;
    // Passed to each form that makeForm builds, so it holds the boxes of the latest such form
    // only.
    RecordingBoxes boxes_;

    // Clearing the recorder first lets a test count boxes from zero, those raised in the
    // constructor included. Whatever a test wants to know about an earlier form's boxes must be
    // read before the next call.
    std::unique_ptr<TFormVornel> makeForm(const QStringList& arguments = {}) {
        boxes_ = {};
        return std::make_unique<TFormVornel>(arguments, boxes_, database_->definitionFile());
    }

private slots:
    void initTestCase() {
        // An exception must not leave a slot, so it is turned into a test failure here. Qt Test
        // runs no test function after initTestCase has failed, which keeps the others from using
        // an empty database_.
        try {
            database_ = std::make_unique<vornel::test::TestDatabase>("app_form");
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    // Also correct after a failed start, when the pointer is still empty and the reset does
    // nothing.
    void cleanupTestCase() { database_.reset(); }

    // The label column is the first argument after its double quotes are taken out, and the second
    // column is the one after it. An argument that is nothing but quotes vanishes, so with ""
    // before -a the switch moves into first place, becomes the label and starts nothing.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("no arguments") << QStringList{} << "" << "" << false;
        QTest::newRow("id only") << QStringList{"P001"} << "P001" << "" << false;
        QTest::newRow("switch alone") << QStringList{"-a"} << "-a" << "" << false;
        // The switch is compared exactly: neither the capital letter here nor the trailing blank
        // in the next row counts as "-a".
        QTest::newRow("upper-case switch") << QStringList{"P001", "-A"} << "P001" << "-A" << false;
        QTest::newRow("switch with blank") << QStringList{"P001", "-a "} << "P001" << "-a " << false;
        QTest::newRow("id and switch") << QStringList{"P001", "-a"} << "P001" << "-a" << true;
        QTest::newRow("quoted id with a blank")
            << QStringList{"\"P 001\"", "-a"} << "P 001" << "-a" << true;
        QTest::newRow("quotes inside") << QStringList{"P\"0\"01"} << "P001" << "" << false;
        QTest::newRow("empty quotes before switch") << QStringList{"\"\"", "-a"} << "-a" << ""
                                                    << false;
        QTest::newRow("further arguments ignored")
            << QStringList{"P001", "-a", "extra"} << "P001" << "-a" << true;
        QTest::newRow("Chinese id") << QStringList{QStringLiteral("貨品一號"), "-a"}
                                    << QStringLiteral("貨品一號") << "-a" << true;
    }

    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, label);
        QFETCH(QString, second);
        // The arguments take effect in the constructor, so the label, the scope and the timer can
        // be checked without showing the window.
        auto form = makeForm(arguments);
        QVERIFY(boxes_.errors.empty());
        QCOMPARE(form->Label1->text(), label);
        // One product is the run's scope only with the switch exactly "-a".
        const vornel::recount::RunScope& scope = form->run().scope();
        QCOMPARE(form->singleProductMode(), second == QLatin1String("-a"));
        QCOMPARE(scope.singleProduct(), second == QLatin1String("-a"));
        // The product is optional in the scope; where there is one, its bytes must be the Big5
        // form of what the label shows.
        if (scope.product) QCOMPARE(*scope.product, big5(label));
        // An armed timer is what marks an automatic start. It is only read here: the form is
        // destroyed at the end of the test, before the event loop could fire it.
        QTEST(form->Timer1->isActive(), "automatic");
    }

    void idWithoutBig5FormIsReported() {
        // U+1F600 has no Big5 code, so the conversion of this id has to fail even though the
        // argument itself is well formed.
        QString id = QStringLiteral("P\U0001F600");
        auto form = makeForm({id, "-a"});
        QCOMPARE(boxes_.errors.size(), size_t(1));
        QVERIFY(boxes_.errors[0].text.contains(id));
        // The label keeps its initial text, which shows that the id was not taken over in part
        // before the failure.
        QCOMPARE(form->Label1->text(), QStringLiteral("Label1"));
        // The "?" tells an absent product from an empty one: the check passes only if the scope
        // holds a product and that product is the empty string.
        QCOMPARE(form->run().scope().product.value_or("?"), std::string());
        // Without a usable id the "-a" must not start a run.
        QVERIFY(!form->Timer1->isActive());
    }

    // The rectangles are relative to each control's parent. The two gauges are stacked at the foot
    // of the 229-pixel client area: 189 + 20 = 209 is where the lower one begins, and 209 + 20 =
    // 229 is the bottom edge.
    void controlsAtStart_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("bsSkinStdLabel1") << "bsSkinStdLabel1" << QRect(40, 16, 24, 13);
        QTest::newRow("bsSkinEdit1") << "bsSkinEdit1" << QRect(96, 13, 121, 20);
        QTest::newRow("bsSkinMemo21") << "bsSkinMemo21" << QRect(16, 40, 257, 129);
        QTest::newRow("bsSkinScrollBar1") << "bsSkinScrollBar1" << QRect(16, 168, 273, 20);
        QTest::newRow("bsSkinScrollBar2") << "bsSkinScrollBar2" << QRect(272, 40, 17, 129);
        QTest::newRow("bsSkinButton1") << "bsSkinButton1" << QRect(298, 144, 89, 21);
        QTest::newRow("bsSkinButton2") << "bsSkinButton2" << QRect(407, 144, 81, 25);
        QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(472, 24, 23, 22);
        QTest::newRow("bsSkinGauge2") << "bsSkinGauge2" << QRect(0, 189, 510, 20);
        QTest::newRow("bsSkinGauge1") << "bsSkinGauge1" << QRect(0, 209, 510, 20);
    }

    void controlsAtStart() {
        QFETCH(QString, name);
        auto form = makeForm();
        // Shown first, so that the geometry read below is the one the laid-out window really uses.
        form->show();
        // Controls are looked up by object name, so renaming one breaks its row here even when the
        // member keeps its name.
        auto* control = form->findChild<QWidget*>(name);
        QVERIFY(control);
        QTEST(control->geometry(), "geometry");
    }

    void initialState() {
        auto form = makeForm();
        QCOMPARE(form->clientArea->size(), QSize(510, 229));
        QCOMPARE(form->bsSkinStdLabel1->text(), QStringLiteral("倉號"));
        QCOMPARE(form->bsSkinButton1->text(), QStringLiteral("現有數校正"));
        QCOMPARE(form->bsSkinButton2->text(), QStringLiteral("離開"));
        QCOMPARE(form->Label1->pos(), QPoint(232, 16));
        QVERIFY(form->bsSkinEdit1->text().isEmpty());
        QVERIFY(form->bsSkinMemo21->toPlainText().isEmpty());
        // isHidden reads the button's own state, so this holds although the form has not been
        // shown yet.
        QVERIFY(form->SpeedButton1->isHidden());
        QVERIFY(form->SpeedButton1->text().isEmpty());
        for (QScrollBar* bar : {form->bsSkinScrollBar1, form->bsSkinScrollBar2}) {
            QVERIFY(!bar->isEnabled());
            QCOMPARE(bar->maximum(), 0);
            QCOMPARE(bar->focusPolicy(), Qt::NoFocus);
        }
        for (auto* gauge : {form->bsSkinGauge1, form->bsSkinGauge2}) QCOMPARE(gauge->value(), 50);
        QCOMPARE(form->Timer1->objectName(), QStringLiteral("Timer1"));
        QCOMPARE(form->Timer1->interval(), 1000);
        QVERIFY(form->Timer1->isSingleShot());
        QVERIFY(!form->Timer1->isActive());
        QCOMPARE(form->bsSkinEdit1->font().pixelSize(), 14);
        QCOMPARE(form->bsSkinMemo21->font().pixelSize(), 14);
        QCOMPARE(form->Label1->font().pixelSize(), 11);

        // Tab order among the controls that take the focus.
        QList<QWidget*> order;
        QWidget* w = form->bsSkinButton1;
        // The focus chain is a ring through all the form's widgets, so the walk ends when it is
        // back at its start. Widgets that Tab skips are left out, and isVisibleTo tells which ones
        // would be visible once the form is shown, which drops the hidden SpeedButton1.
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form.get())) order << w;
            w = w->nextInFocusChain();
        } while (w != form->bsSkinButton1);
        QCOMPARE(order, (QList<QWidget*>{form->bsSkinButton1, form->bsSkinButton2,
                                         form->bsSkinMemo21, form->bsSkinEdit1}));
        form->show();
        // focusWidget is null until the window is active, so the check of the first focus has to
        // wait for that.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), form->bsSkinButton1);
    }

    void gaugesStayDockedToTheBottom() {
        auto form = makeForm();
        form->show();
        form->resize(700, 400);
        // A resize leaves the new layout to a later event; activating it now moves the children
        // before they are measured.
        form->layout()->activate();
        QSize client = form->clientArea->size();
        // The lower gauge takes the last 20 rows and the other the 20 above it, both over the full
        // width. Measuring from the client area keeps the test free of the caption bar's height.
        QCOMPARE(form->bsSkinGauge1->geometry(), QRect(0, client.height() - 20, client.width(), 20));
        QCOMPARE(form->bsSkinGauge2->geometry(), QRect(0, client.height() - 40, client.width(), 20));
    }

    void rollUpFoldsToTheCaptionBar() {
        auto form = makeForm();
        form->show();
        QSize unrolled = form->size();
        // The signal is emitted directly, so this tests the form's reaction and not the caption
        // bar's mouse handling.
        emit form->captionBar->rollUpToggled();
        QVERIFY(form->clientArea->isHidden());
        // Rolled up, the window is the caption bar plus 2 pixels.
        QCOMPARE(form->height(), form->captionBar->height() + 2);
        emit form->captionBar->rollUpToggled();
        QVERIFY(!form->clientArea->isHidden());
        // The second toggle must bring back the earlier size exactly, so the form has to remember
        // it while folded.
        QCOMPARE(form->size(), unrolled);
    }

    // The flag is settled while a form is built, from the rows then in SALBK_SUB, so each state
    // needs a new form: off with no such row, on once a row carries a BSTOCK_QTY of 2.
    void probeSetsSplitReturnFlag() {
        QVERIFY(!makeForm()->run().splitReturns());
        database_->exec("INSERT INTO SALBK_SUB (PROD_ID, ASTOCK_ID, ASTOCK_QTY, BSTOCK_QTY) "
                        "VALUES ('P1', 'A', 0, 2)");
        QVERIFY(makeForm()->run().splitReturns());
        // Later tests share this database and expect to start without the row.
        database_->exec("DELETE FROM SALBK_SUB");
    }

    void formCreateFailsOnMissingDefinition_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("unattended");
        QTest::newRow("operator") << QStringList{"P001"} << false;
        QTest::newRow("single-product run") << QStringList{"P001", "-a"} << true;
    }

    void formCreateFailsOnMissingDefinition() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, unattended);
        // Declared before the form because the form is handed a reference to it and must be
        // destroyed first.
        RecordingBoxes boxes;
        // The folder is missing as well as the file.
        std::filesystem::path missing = database_->folder() / "missing" / "dbxconnections.ini";
        TFormVornel form(arguments, boxes, missing);
        QCOMPARE(boxes.errors.size(), size_t(1));
        const QString file = QString::fromStdString(missing.string());
        // The Chinese sentence comes first and the data layer's English follows on a second line;
        // both name the file.
        QCOMPARE(boxes.errors[0].text, QStringLiteral("找不到連線定義檔 ") + file + QStringLiteral("。\n") +
                                           QStringLiteral("Driver/Connection Registry File '") + file +
                                           QStringLiteral("' not found."));
        QCOMPARE(boxes.errors[0].title, QCoreApplication::applicationName());
        QVERIFY(!boxes.errors[0].overVisibleWindow); // reported before the window is shown
        // A failed start leaves the form as it was first built: the label unset, no timer, no
        // split returns, even though a product id was given.
        QCOMPARE(form.Label1->text(), QStringLiteral("Label1"));
        QVERIFY(!form.Timer1->isActive());
        QVERIFY(!form.run().splitReturns());
        // Nobody may be there to press OK for a single-product start: the box closes by
        // itself and the program ends, telling its caller the correction failed. An
        // operator gets the window and the box waits for them.
        QCOMPARE(boxes.errors[0].closeAfter.has_value(), unattended);
        QCOMPARE(form.closed(), unattended);
        if (!unattended) {
            form.show();
            QVERIFY(form.isVisible());
        }
        QCOMPARE(form.exitStatus(), unattended ? 1 : 0);
    }

    // What the operator mends in the definition file is said in Chinese first, naming the
    // file, with the data layer's English beside it; never the password.
    void startUpFailureBoxIsBilingual_data() {
        QTest::addColumn<QString>("definition"); // empty: no file
        QTest::addColumn<QString>("chinese");    // %1: the file
        QTest::addColumn<QString>("english");    // how the English line starts
        // Data functions run after initTestCase, so the database and its definition file are there
        // to be read.
        const QString fixture = QString::fromStdString(vornel::test::readFile(database_->definitionFile()));
        QString wrongPassword = fixture;
        // With (?m) the anchors match at each line, so only the password line changes. The server
        // is then still found and refuses the login, where a broken file would fail earlier.
        wrongPassword.replace(QRegularExpression(QStringLiteral("(?m)^Password=.*$")),
                              QStringLiteral("Password=") + kSecretPassword);
        // A null string means that no file is written; an empty one would write an empty file.
        QTest::newRow("file missing") << QString() << QStringLiteral("找不到連線定義檔 %1。")
                                      << QStringLiteral("Driver/Connection Registry File '");
        // The %1 in the definition is filled with the password here, while the %1 in the Chinese
        // text stays open until the test knows the file's path.
        QTest::newRow("section missing")
            << QStringLiteral("[Other]\nDriverName=Interbase\nPassword=%1\n").arg(kSecretPassword)
            << QStringLiteral("連線定義檔 %1 中沒有 [Kestrune] 區段。")
            << QStringLiteral("Missing DriverName property: ");
        // A section name that is one letter short is reported in the same words as a section that
        // is not there.
        QTest::newRow("section misspelt")
            << QString(fixture).replace(QStringLiteral("[Kestrune]"), QStringLiteral("[Kestrun]"))
            << QStringLiteral("連線定義檔 %1 中沒有 [Kestrune] 區段。")
            << QStringLiteral("Missing DriverName property: ");
        QTest::newRow("login refused") << wrongPassword
                                       << QStringLiteral("資料庫拒絕登入:請檢查連線定義檔 %1 中的 User_Name 與 Password。")
                                       << QStringLiteral("start-up (connecting to ");
    }

    void startUpFailureBoxIsBilingual() {
        QFETCH(QString, definition);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        // The blank in the name checks that a path is reported whole.
        std::filesystem::path file = database_->folder() / "other definition.ini";
        // Clears away a file left by an earlier row; removing a file that does not exist is no
        // error.
        std::filesystem::remove(file);
        if (!definition.isNull()) {
            // The file object ends with this block, which flushes and closes it before the form
            // reads the definition.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(definition.toUtf8());
        }
        RecordingBoxes boxes;
        TFormVornel form({}, boxes, file);
        QCOMPARE(boxes.errors.size(), size_t(1));
        const QStringList lines = boxes.errors[0].text.split(QLatin1Char('\n'));
        // Exactly two lines, one for each language, so a further line break in either text fails
        // here.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], chinese.arg(QString::fromStdString(file.string())));
        QVERIFY2(lines[1].startsWith(english), qPrintable(lines[1]));
        QVERIFY2(lines[1].contains(QString::fromStdString(file.string())), qPrintable(lines[1]));
        QVERIFY(!boxes.errors[0].text.contains(kSecretPassword));
        std::filesystem::remove(file);
    }

    // Failures the operator cannot mend in the definition keep the data layer's text alone.
    void otherStartUpFailureKeepsItsText() {
        // The section and its driver are present and only Database is lacking. That message has no
        // Chinese line, so the whole text is compared.
        std::filesystem::path file = database_->folder() / "no database.ini";
        {
            // Closed at the end of this block, before the form opens it.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("[Kestrune]\nDriverName=Interbase\n");
        }
        RecordingBoxes boxes;
        TFormVornel form({}, boxes, file);
        QCOMPARE(boxes.errors.size(), size_t(1));
        QCOMPARE(boxes.errors[0].text, QStringLiteral("Missing Database property: ") +
                                           QString::fromStdString(file.string()) +
                                           QStringLiteral(" has no Database in [Kestrune]."));
        std::filesystem::remove(file);
    }

    // Only a plain number of seconds that is not negative is taken; "5s" and "-3" fall back to 60.
    // Zero is valid and means that no box is shown at all.
    void unattendedErrorReportClosesByItself_data() {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<int>("closeAfter"); // seconds; -1: no box
        QTest::newRow("unset") << QByteArray() << 60;
        QTest::newRow("seconds") << QByteArray("5") << 5;
        QTest::newRow("zero: at once") << QByteArray("0") << -1;
        QTest::newRow("not a number") << QByteArray("5s") << 60;
        QTest::newRow("negative") << QByteArray("-3") << 60;
    }

    void unattendedErrorReportClosesByItself() {
        QFETCH(QByteArray, setting);
        QFETCH(int, closeAfter);
        // A null setting removes the variable, which is not the same as setting it to an empty
        // value.
        if (setting.isNull())
            qunsetenv("VORNEL_ERROR_TIMEOUT");
        else
            qputenv("VORNEL_ERROR_TIMEOUT", setting);
        auto form = makeForm({"P001", "-a"});
        // Removed before the error is raised, so the "5" row passes only if the form took the
        // value while it was being built. It also keeps the setting away from later tests.
        qunsetenv("VORNEL_ERROR_TIMEOUT");
        // A single-product start has armed the one-second timer; stopping it keeps the real run
        // from starting in the middle of the test.
        form->Timer1->stop();
        form->show();
        form->dispatch([&] { throw vornel::db::DbError("attempted update on read-only database"); });
        if (closeAfter < 0) {
            QVERIFY(boxes_.errors.empty());
        } else {
            QCOMPARE(boxes_.errors.size(), size_t(1));
            QCOMPARE(boxes_.errors[0].closeAfter, std::optional(std::chrono::seconds(closeAfter)));
        }
        // Whether or not a box was recorded, the program ends and its caller sees status 1.
        QVERIFY(form->closed());
        QVERIFY(!form->isVisible());
        QCOMPARE(form->exitStatus(), 1);
    }

    // requestClose only notes the wish while a handler is running. The window goes when the
    // outermost dispatch returns, so the end of the nested one must leave it open and a second
    // request changes nothing.
    void closeWaitsForTheHandler() {
        auto form = makeForm();
        form->show();
        bool visibleAfterRequests = false;
        bool visibleAfterInnerHandler = false;
        form->dispatch([&] {
            form->dispatch([&] { form->requestClose(); }); // as a run clicking the hidden button
            visibleAfterInnerHandler = form->isVisible();
            form->requestClose();
            visibleAfterRequests = form->isVisible();
        });
        QVERIFY(visibleAfterInnerHandler);
        QVERIFY(visibleAfterRequests);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->exitStatus(), 0);
    }

    void exitButtonAndCaptionCloseRequestClose() {
        auto form = makeForm();
        form->show();
        QTest::mouseClick(form->bsSkinButton2, Qt::LeftButton);
        QVERIFY(!form->isVisible());

        // The old window is closed, so the second route needs a form of its own.
        form = makeForm();
        form->show();
        emit form->captionBar->closeRequested();
        QVERIFY(!form->isVisible());
    }

    // A notice before the close request is shown; one after it is dropped, because a program about
    // to end must not wait for an answer. The single recorded box is therefore the first.
    void noticeDoesNotWaitWhileCloseIsPending() {
        auto form = makeForm();
        form->show();
        form->dispatch([&] {
            form->notice(big5(QStringLiteral("請注意")));
            form->requestClose();
            form->notice(big5(QStringLiteral("不應出現")));
        });
        QCOMPARE(boxes_.notices.size(), size_t(1));
        QCOMPARE(boxes_.notices[0].text, QStringLiteral("請注意"));
        QCOMPARE(boxes_.notices[0].title, QCoreApplication::applicationName());
        QVERIFY(boxes_.notices[0].overVisibleWindow);
    }

    // In an operator run a pending close silences the error and the status stays 0. In a
    // single-product run the error is reported and the status is 1 even then, because the caller
    // has to learn that the correction failed.
    void escapedErrorIsReported_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<bool>("boxShown");
        QTest::addColumn<bool>("boxClosesByItself");
        QTest::addColumn<bool>("windowStays");
        QTest::addColumn<int>("exitStatus");
        QTest::newRow("operator run") << QStringList{} << false << true << false << true << 0;
        QTest::newRow("operator run after a close request")
            << QStringList{} << true << false << false << false << 0;
        QTest::newRow("single-product run")
            << QStringList{"P001", "-a"} << false << true << true << false << 1;
        QTest::newRow("single-product run after a close request")
            << QStringList{"P001", "-a"} << true << true << true << false << 1;
    }

    void escapedErrorIsReported() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, closeFirst);
        QFETCH(bool, boxShown);
        auto form = makeForm(arguments);
        // Keeps the timer of the single-product rows from starting a real run.
        form->Timer1->stop();
        form->show();
        bool ranOn = false;
        form->dispatch([&] {
            if (closeFirst) form->requestClose();
            throw vornel::db::DbError("lock conflict on no wait transaction");
            ranOn = true;
        });
        QVERIFY(!ranOn);
        QCOMPARE(!boxes_.errors.empty(), boxShown);
        if (boxShown) {
            // The error text was given without a full stop; the report adds it.
            QCOMPARE(boxes_.errors[0].text, QStringLiteral("lock conflict on no wait transaction."));
            QVERIFY(boxes_.errors[0].overVisibleWindow);
            QTEST(boxes_.errors[0].closeAfter.has_value(), "boxClosesByItself");
        }
        // The window goes on after OK, or the pending close is carried out.
        QTEST(form->isVisible(), "windowStays");
        QTEST(form->exitStatus(), "exitStatus");
    }

    void windowOperationsReachTheirControls() {
        auto form = makeForm();
        form->show();
        form->dispatch([&] {
            form->showWarehouse(big5(QStringLiteral("W01:總倉")));
            // Both gauges start at 50. A maximum of 0 pulls the first one down to 0, with a
            // fraction of 0. A maximum of 4 pulls the other down to 4, where the advance that
            // follows has no room left.
            form->setGaugeMax(Gauge::Warehouse, 0);
            form->setGaugeMax(Gauge::Product, 4);
            form->advanceGauge(Gauge::Product);
            for (int i = 0; i < 2000; ++i) form->line(big5(QStringLiteral("第 %1 行").arg(i)));
            // 400 characters are wider than the box, which is what turns the horizontal bar on;
            // the 2000 short lines do the same for the vertical one.
            form->line(std::string(400, 'x'));
        });
        QCOMPARE(form->bsSkinEdit1->text(), QStringLiteral("W01:總倉"));
        QCOMPARE(form->bsSkinEdit1->toolTip(), QStringLiteral("W01:總倉"));
        QCOMPARE(form->bsSkinGauge1->value(), 0);
        QCOMPARE(form->bsSkinGauge1->fraction(), 0.0);
        QCOMPARE(form->bsSkinGauge2->value(), 5 - 1);
        // Every line is there once the handler has returned, and both bars now scroll.
        QStringList lines = form->bsSkinMemo21->toPlainText().split(QLatin1Char('\n'));
        // The 2000 numbered lines and the wide one make 2001, so index 1999 is the last numbered
        // line.
        QCOMPARE(lines.size(), 2001);
        QCOMPARE(lines.first(), QStringLiteral("第 0 行"));
        QCOMPARE(lines[1999], QStringLiteral("第 1999 行"));
        QVERIFY(form->bsSkinScrollBar1->isEnabled());
        QVERIFY(form->bsSkinScrollBar2->isEnabled());
        // The bar beside the log must cover the same range as the log's own bar.
        QCOMPARE(form->bsSkinScrollBar2->maximum(), form->bsSkinMemo21->verticalScrollBar()->maximum());
    }

    // A text longer than the narrow field shows its start, the id, after every set; the
    // whole text is the tooltip.
    void longWarehouseShowsItsId() {
        auto form = makeForm();
        form->show();
        QLineEdit* field = form->bsSkinEdit1;
        const QStringList texts{QStringLiteral("ZZ/OLD:Closed store"),
                                QStringLiteral("B/01:寄賣倉與過季商品暫存區(舊倉)")};
        // The second text replaces the first in the same field, so the cursor must go back to the
        // start on each set and not just on the first.
        for (const QString& text : texts) {
            // The operator left the cursor at the end of the last one.
            field->end(false);
            form->dispatch([&] { form->showWarehouse(big5(text)); });
            // Makes sure the text really is too wide for the field; a text that fits would show
            // its start in any case and prove nothing.
            QVERIFY(field->fontMetrics().horizontalAdvance(text) > field->width());
            QCOMPARE(field->text(), text);
            QCOMPARE(field->cursorPosition(), 0);
            QCOMPARE(field->toolTip(), text);
            // Drawn from the start: the first character sits at the left edge.
            const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            QVERIFY2(cursor.left() < 8, qPrintable(QString::number(cursor.left())));
        }
    }
};

int main(int argc, char** argv) { return vornel::test::runQtTests<FormTest>(argc, argv); }

#include "FormTest.moc"
