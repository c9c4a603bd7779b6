/*
 * Checks two small parts of the window that need no database: the progress gauge, by its numbers
 * and by its painted pixels, and the text rules for error reports and the program's title. The
 * rules are tables of input and expected output, each row run on its own.
 */
#include "app/MessageBoxes.h"
#include "app/ProgramTitle.h"
#include "app/SkinColours.h"
#include "app/SkinGauge.h"
#include "tests/app/QtTestMain.h"

#include <QImage>

using vornel::app::SkinGauge;
// Steps on a gauge: 'm' sets the maximum, 'v' the value, 'a' advances.
using Steps = QList<QPair<char, int>>;

class GaugeTest : public QObject {
    Q_OBJECT
private slots:
    void startsHalfFull() {
        SkinGauge gauge;
        QCOMPARE(gauge.minimum(), 0);
        QCOMPARE(gauge.maximum(), 100);
        QCOMPARE(gauge.value(), 50);
        QCOMPARE(gauge.fraction(), 0.5);
    }

    // Each row starts from a new gauge at 50 of 0..100, so a row that sets only the maximum still
    // says something about the value.
    void clamping_data() {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("fraction");
        QTest::newRow("value above maximum") << Steps{{'v', 150}} << 100 << 100 << 1.0;
        QTest::newRow("value below minimum") << Steps{{'v', -5}} << 100 << 0 << 0.0;
        QTest::newRow("maximum lowered below value") << Steps{{'m', 30}} << 30 << 30 << 1.0;
        // The value stays and the fraction is worked out anew: 50 / 200 = 0.25.
        QTest::newRow("maximum raised keeps value") << Steps{{'m', 200}} << 200 << 50 << 0.25;
        // An empty range has fraction 0, so nothing is divided by zero.
        QTest::newRow("empty range") << Steps{{'m', 0}} << 0 << 0 << 0.0;
        QTest::newRow("advance in empty range") << Steps{{'m', 0}, {'a', 0}} << 0 << 0 << 0.0;
        // The maximum of 10 first cuts 50 to 10, then the value is set to 3 and the advance makes
        // it 4: 4 / 10 = 0.4.
        QTest::newRow("advance") << Steps{{'m', 10}, {'v', 3}, {'a', 0}} << 10 << 4 << 0.4;
        QTest::newRow("advance at maximum") << Steps{{'m', 2}, {'a', 0}, {'a', 0}} << 2 << 2 << 1.0;
        // A negative maximum is raised to the minimum, which gives the empty range again.
        QTest::newRow("negative maximum") << Steps{{'m', -3}} << 0 << 0 << 0.0;
    }

    void clamping() {
        QFETCH(Steps, steps);
        SkinGauge gauge;
        for (auto [kind, n] : steps) {
            if (kind == 'm') gauge.setMaximum(n);
            if (kind == 'v') gauge.setValue(n);
            if (kind == 'a') gauge.advance();
        }
        QTEST(gauge.maximum(), "maximum");
        QTEST(gauge.value(), "value");
        QTEST(gauge.fraction(), "fraction");
    }

    void emptyRangeDrawsNoFill() {
        SkinGauge gauge;
        gauge.resize(200, 20);
        // Each call paints the gauge afresh and reads one pixel at half height. In 200 pixels, x =
        // 20 lies in the filled half at the start and x = 180 in the empty one.
        auto pixelAt = [&](int x) { return gauge.grab().toImage().pixelColor(x, 10); };
        QVERIFY(pixelAt(20) != vornel::app::skin::gaugeTrough); // half full
        gauge.setMaximum(0);
        QCOMPARE(pixelAt(20), vornel::app::skin::gaugeTrough);
        QCOMPARE(pixelAt(180), vornel::app::skin::gaugeTrough);
    }
};

class TextRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The rows fit one rule: a full stop is added when the last character sorts after '.'. So ','
    // (0x2C) gets none, while '/' (0x2F), ':', digits, letters and Chinese characters do. An empty
    // message stays empty.
    void errorReportFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Lock conflict" << "Lock conflict.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("exclamation") << "Stop!" << "Stop!";
        QTest::newRow("parenthesis") << "(code 5)" << "(code 5)";
        QTest::newRow("blank") << "trailing " << "trailing ";
        QTest::newRow("comma sorts before") << "a," << "a,";
        QTest::newRow("colon sorts after") << "a:" << "a:.";
        QTest::newRow("slash sorts after") << "a/" << "a/.";
        QTest::newRow("digit") << "error 42" << "error 42.";
        QTest::newRow("Chinese") << QStringLiteral("錯誤") << QStringLiteral("錯誤.");
        QTest::newRow("empty") << "" << "";
    }

    void errorReportFullStop() {
        QFETCH(QString, message);
        QTEST(vornel::app::errorReportText(message), "shown");
    }

    // Folder and extension go, the first character stays as it is and the rest become lower case.
    void programTitle_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("folder and extension") << "/opt/tools/VORNEL.exe" << "Vornel";
        QTest::newRow("plain") << "Vornel" << "Vornel";
        QTest::newRow("lower case") << "./vornel" << "vornel";
        QTest::newRow("mixed") << "StockFix" << "Stockfix";
    }

    void programTitle() {
        QFETCH(QString, path);
        QTEST(vornel::app::programTitle(path), "title");
    }
};

int main(int argc, char** argv) {
    return vornel::test::runQtTests<GaugeTest, TextRulesTest>(argc, argv);
}

#include "GaugeAndTextTest.moc"
