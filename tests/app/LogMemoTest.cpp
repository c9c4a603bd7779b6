/*
 * Tests the log box of the window together with its two outside scroll bars: storing lines,
 * measuring them, scrolling, painting during a long run and editing by the operator. A small
 * fixture lays the three widgets out in a bare window, without the form around them. Lines are
 * appended in bulk and then flushed, and the tests check what must hold before a flush as well as
 * after it.
 */
#include "app/LogLineEditor.h"
#include "app/LogMemo.h"
#include "app/SkinFonts.h"
#include "tests/app/QtTestMain.h"

#include <QElapsedTimer>
#include <QScrollBar>

#include <cmath>
#include <memory>

using vornel::app::LogMemo;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        // False lets the event go on to the widget, so counting does not stop the painting.
        return false;
    }
};

// The log as the window lays it out: the box and its two bars beside it.
struct LogBox {
    QWidget window;
    // The window is the parent of all three widgets and deletes them with itself.
    LogMemo* memo = new LogMemo(&window);
    QScrollBar* horizontal = new QScrollBar(Qt::Horizontal, &window);
    QScrollBar* vertical = new QScrollBar(Qt::Vertical, &window);

    LogBox() {
        window.resize(300, 200);
        // The same rectangles as in the real form, so the number of visible lines and the widths
        // match what an operator sees.
        memo->setGeometry(16, 40, 257, 129);
        memo->setFont(vornel::app::fonts::arial14());
        horizontal->setGeometry(16, 168, 273, 20);
        vertical->setGeometry(272, 40, 17, 129);
        memo->attachScrollBars(horizontal, vertical);
    }
};

QString productLine(int i) {
    // The number is padded to seven digits: 42 gives P0000042 with the quantity 42 * 7 % 1000 =
    // 294.
    return QStringLiteral("品號:P%1  數量:%2").arg(i, 7, 10, QLatin1Char('0')).arg(i * 7 % 1000);
}

} // namespace

class LogMemoTest : public QObject {
    Q_OBJECT
private slots:
    void keepsEveryLineInOrder() {
        LogBox box;
        const int count = 200'000;
        for (int i = 0; i < count; ++i) box.memo->appendLine(i % 1000 == 0 ? QString() : productLine(i));
        box.memo->appendLine(QStringLiteral("階段作業完成...!"));
        box.memo->flush();
        QCOMPARE(box.memo->lineCount(), count + 1);
        QCOMPARE(box.memo->line(0), QString());
        QCOMPARE(box.memo->line(1), productLine(1));
        QCOMPARE(box.memo->line(123'457), productLine(123'457));
        QCOMPARE(box.memo->line(count), QStringLiteral("階段作業完成...!"));
        QStringList all = box.memo->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(all.size(), count + 1);
        // A bare comparison per line; the macro is reached only for a line that differs, and then
        // prints it.
        for (int i = 0; i < count; ++i)
            if (all[i] != (i % 1000 == 0 ? QString() : productLine(i))) QFAIL(qPrintable(all[i]));
    }

    void measuresLinesAsTheyAreDrawn() {
        LogBox box;
        QFontMetricsF metrics(box.memo->font());
        // Chinese, mixed and plain ASCII texts, since a width summed by character could go wrong
        // in any one of them.
        for (QString text : {productLine(42), QStringLiteral("請稍待3-6分鐘,視主機速度而定...!"),
                             QStringLiteral("UPDATE PRODUCT SET QTY = 0 WHERE KIND <> 'N'")}) {
            box.memo->appendLine(text);
            // There is no flush here: the count and the rectangle must take in the new line at
            // once.
            qsizetype last = box.memo->lineCount() - 1;
            int drawn = static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
            // Two pixels of tolerance allow for rounding.
            QVERIFY2(std::abs(box.memo->lineRect(last).width() - drawn) <= 2, qPrintable(text));
        }
    }

    void barsFollowTheText() {
        LogBox box;
        for (QScrollBar* bar : {box.horizontal, box.vertical}) {
            QVERIFY(!bar->isEnabled());
            QCOMPARE(bar->maximum(), 0);
        }
        box.memo->appendLine(QStringLiteral("short"));
        box.memo->flush();
        // One short line fits both ways, so neither bar has anything to scroll.
        QVERIFY(!box.vertical->isEnabled());
        QVERIFY(!box.horizontal->isEnabled());

        for (int i = 0; i < 50; ++i) box.memo->appendLine(productLine(i));
        box.memo->flush();
        QVERIFY(box.vertical->isEnabled());
        QVERIFY(!box.horizontal->isEnabled());
        // The vertical bar counts in lines, and its page step is the number of whole lines that
        // fit into the box.
        int visible = box.vertical->pageStep();
        QVERIFY(visible > 3 && visible * box.memo->lineHeight() <= 129);
        // One short line and 50 product lines make 51; with 7 visible, for example, the last
        // position would be 44.
        QCOMPARE(box.vertical->maximum(), 51 - visible);
        // New lines are brought into view.
        QCOMPARE(box.vertical->value(), box.vertical->maximum());
        QCOMPARE(box.memo->verticalScrollBar()->value(), box.vertical->maximum());

        QString wide(200, QLatin1Char('x'));
        box.memo->appendLine(wide);
        box.memo->flush();
        QVERIFY(box.horizontal->isEnabled());
        int textWidth = box.memo->lineRect(box.memo->lineCount() - 1).width();
        // The horizontal bar counts in pixels. Its range is the text width less the visible width,
        // and that is somewhat under the 257 pixels of the box, which gives these two bounds.
        QVERIFY(box.horizontal->maximum() > textWidth - 257);
        QVERIFY(box.horizontal->maximum() < textWidth);
        QCOMPARE(box.horizontal->maximum(), box.memo->horizontalScrollBar()->maximum());

        // Each outside bar scrolls the text its way.
        box.vertical->setValue(10);
        QCOMPARE(box.memo->verticalScrollBar()->value(), 10);
        box.memo->flush(); // nothing new: the view stays where the operator put it
        QCOMPARE(box.vertical->value(), 10);
        QCOMPARE(box.memo->lineRect(10).top(), 4);
        box.horizontal->setValue(30);
        QCOMPARE(box.memo->horizontalScrollBar()->value(), 30);
        // The same margin applies on the left: scrolled by 30, a line starts at 4 - 30 = -26.
        QCOMPARE(box.memo->lineRect(0).left(), 4 - 30);
    }

    void drawnDuringARunWithoutTheEventLoop() {
        LogBox box;
        box.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box.window));
        PaintCounter counter;
        // A scroll area paints on its viewport, so that is where the events have to be counted.
        box.memo->viewport()->installEventFilter(&counter);
        // A run: lines for longer than the drawing interval, nobody services the loop.
        QElapsedTimer clock;
        clock.start();
        int written = 0;
        while (clock.elapsed() < 350) box.memo->appendLine(productLine(written++));
        // Checked before the flush, so these paints can only have come from the appendLine calls
        // themselves.
        QVERIFY(counter.count >= 2);
        QVERIFY(box.vertical->isEnabled());
        QVERIFY(box.vertical->maximum() > 0);
        // The view has followed the newest line while the run was still writing.
        QVERIFY(box.vertical->value() == box.vertical->maximum());
        box.memo->flush();
        QCOMPARE(box.memo->lineCount(), written);
        QCOMPARE(box.vertical->maximum(), written - box.vertical->pageStep());
    }

    void operatorEditsALineInPlace() {
        LogBox box;
        box.window.show();
        box.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box.window));
        for (int i = 0; i < 3; ++i) box.memo->appendLine(productLine(i));
        box.memo->flush();
        QRect second = box.memo->lineRect(1);
        // One pixel in from the left edge of the line, so the cursor lands before its first
        // character.
        QTest::mouseClick(box.memo->viewport(), Qt::LeftButton, {}, second.topLeft() + QPoint(1, 2));
        auto* editor = box.memo->editor();
        QCOMPARE(editor->index(), 1);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), productLine(1));
        QCOMPARE(editor->cursorPosition(), 0);
        editor->insert(QStringLiteral("看")); // as an input method would
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(box.memo->lineCount(), 4);
        QCOMPARE(box.memo->line(1), QStringLiteral("看"));
        QCOMPARE(box.memo->line(2), productLine(1));
        QCOMPARE(editor->index(), 2);
        // At the start of a line, Backspace joins it to the line above, which brings the count
        // back from 4 to 3.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(box.memo->lineCount(), 3);
        QCOMPARE(box.memo->line(1), QStringLiteral("看") + productLine(1));
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(editor->index(), 2);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral("!"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        QCOMPARE(box.memo->line(2), productLine(2) + QLatin1Char('!'));
        // Lines written later still come after everything.
        box.memo->appendLine(QStringLiteral("after"));
        box.memo->flush();
        QCOMPARE(box.memo->lineCount(), 4);
        QCOMPARE(box.memo->line(3), QStringLiteral("after"));
    }

    void typingIntoAnEmptyLogMakesItsFirstLine() {
        LogBox box;
        box.window.show();
        box.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box.window));
        box.memo->setFocus();
        QTest::keyClicks(box.memo, QStringLiteral("note"));
        QCOMPARE(box.memo->editor()->index(), 0);
        // Takes the focus away from the editor; what was typed must then stand in the log as one
        // line.
        box.memo->setFocus();
        QCOMPARE(box.memo->lineCount(), 1);
        QCOMPARE(box.memo->toPlainText(), QStringLiteral("note"));
        // Read back without a flush, so the plain text has to include lines that are still waiting
        // to be drawn.
        box.memo->appendLine(QStringLiteral("next"));
        QCOMPARE(box.memo->toPlainText(), QStringLiteral("note\nnext"));
    }
};

int main(int argc, char** argv) { return vornel::test::runQtTests<LogMemoTest>(argc, argv); }

#include "LogMemoTest.moc"
