/*
 * Builds the window, runs the correction from its handlers and shows progress and failures.
 * Clicks, the timer and the caption's close request go through dispatch, so an exception that
 * escapes them ends in reportError and a close waits for the running handler. The run calls back
 * into the window for log lines, gauges and stages, and beginStage and showWarehouse thereby keep
 * the position that a stop is reported with. For a single product the timer starts the run without
 * a click, and the window then asks for its own close.
 */
#include "app/FrmVornel.h"

#include "app/CaptionBar.h"
#include "app/ErrorReportTimeout.h"
#include "app/LogMemo.h"
#include "app/RunSummaryLines.h"
#include "app/SkinColours.h"
#include "app/SkinFonts.h"
#include "app/SkinGauge.h"
#include "app/StartUpFailures.h"
#include "db/StopSignals.h"
#include "db/TextCodec.h"
#include "recount/run/CorrectionRun.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <thread>

namespace vornel::app {

namespace {

constexpr int kClientWidth = 510;
constexpr int kClientHeight = 229;
constexpr int kFrame = 1;
constexpr int kGaugeHeight = 20;

QString fromBig5(std::string_view text) { return QString::fromStdString(db::utf8FromBig5(text)); }

QString applicationTitle() { return QCoreApplication::applicationName(); }

QString stageName(recount::Stage stage) {
    switch (stage) {
    case recount::Stage::ScrapCleanUp: return QStringLiteral("the scrap clean-up");
    case recount::Stage::LentPasses: return QStringLiteral("the lent correction");
    case recount::Stage::LentRollUp: return QStringLiteral("the lent roll-up");
    case recount::Stage::OnHandPasses: return QStringLiteral("the on-hand correction");
    case recount::Stage::OnHandRollUp: return QStringLiteral("the on-hand roll-up");
    case recount::Stage::CheckSums: return QStringLiteral("the check's sums");
    case recount::Stage::CheckStoredValues: return QStringLiteral("the check's read of the stored values");
    }
    // The switch has no default, so a compiler can warn about a stage without a name; such a value
    // gives an empty string.
    return {};
}

const char* const kStyleSheet = R"(
QPushButton {
  color: #22313F;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FBFCFD, stop:1 #DCE3EA);
  border: 1px solid #8E9DAC; border-radius: 3px; padding: 0 4px;
}
QPushButton:hover { border-color: #4F7FA6; }
QPushButton:focus { border-color: #4F7FA6; }
QPushButton:pressed { background: #CBD6E1; }
QLineEdit {
  color: #22313F; background: #FBFCFD; selection-background-color: #4F7FA6;
  border: 1px solid #9AA8B6; border-radius: 2px;
}
QLineEdit:focus { border-color: #4F7FA6; }
)";

// Creates a child at a fixed place in its parent's coordinates. The parent owns it and deletes it.
template <typename Widget>
Widget* place(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

// The members are initialised in the order the header declares them, and several read earlier
// ones: singleProduct_ needs arguments_, and run_ needs both arguments_ and database_. That order
// also destroys the run before the database it was given.
TFormVornel::TFormVornel(const QStringList& arguments, MessageBoxes& boxes,
                         std::filesystem::path definitionFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      boxes_(boxes),
      arguments_(splitArguments(arguments)),
      singleProduct_(isSingleProductSwitch(arguments_)),
      database_(std::make_unique<db::Database>(std::move(definitionFile))),
      run_(std::make_unique<recount::CorrectionRun>(*database_, runScopeFrom(arguments_), *this, *this)),
      dispatcher_([this](const QString& message) { reportError(message); },
                  [this] { carryOutClose(); }),
      errorTimeout_(errorReportTimeout()) {
    setObjectName(QStringLiteral("FormVornel"));
    run_->journalTo(recount::journalSettingsFromEnvironment("window"));
    buildControls();
    connectHandlers();
    // Going through dispatch, a start-up failure is reported instead of leaving the constructor.
    // The controls must exist by now: FormCreate writes to Label1, and dispatch flushes the log.
    dispatch([this] { FormCreate(this); });
}

TFormVornel::~TFormVornel() = default;

void TFormVornel::buildControls() {
    setWindowTitle(applicationTitle());
    setFont(fonts::window());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, skin::face);
    pal.setColor(QPalette::Button, skin::face);
    pal.setColor(QPalette::ButtonText, skin::buttonText);
    pal.setColor(QPalette::WindowText, skin::buttonText);
    pal.setColor(QPalette::Dark, skin::buttonShadow);
    setPalette(pal);
    setAutoFillBackground(true);
    setStyleSheet(QString::fromLatin1(kStyleSheet));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFrame, kFrame, kFrame, kFrame);
    layout->setSpacing(0);
    captionBar = new CaptionBar(this);
    captionBar->setObjectName(QStringLiteral("captionBar"));
    captionBar->setCaption(QStringLiteral("Vornel"));
    layout->addWidget(captionBar);
    clientArea = new QWidget(this);
    clientArea->setObjectName(QStringLiteral("clientArea"));
    clientArea->setMinimumSize(kClientWidth, kClientHeight);
    clientArea->installEventFilter(this);
    layout->addWidget(clientArea, 1);

    QWidget* c = clientArea;
    bsSkinStdLabel1 = place<QLabel>(c, "bsSkinStdLabel1", 40, 16, 24, 13);
    bsSkinStdLabel1->setText(QStringLiteral("倉號"));

    bsSkinEdit1 = place<QLineEdit>(c, "bsSkinEdit1", 96, 13, 121, 20);
    bsSkinEdit1->setFont(fonts::arial14());

    Label1 = new QLabel(QStringLiteral("Label1"), c);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(232, 16);
    Label1->adjustSize();

    bsSkinMemo21 = place<LogMemo>(c, "bsSkinMemo21", 16, 40, 257, 129);
    bsSkinMemo21->setFont(fonts::arial14());

    bsSkinScrollBar1 = place<QScrollBar>(c, "bsSkinScrollBar1", 16, 168, 273, 20);
    bsSkinScrollBar1->setOrientation(Qt::Horizontal);
    bsSkinScrollBar2 = place<QScrollBar>(c, "bsSkinScrollBar2", 272, 40, 17, 129);
    bsSkinScrollBar2->setOrientation(Qt::Vertical);
    for (QScrollBar* bar : {bsSkinScrollBar1, bsSkinScrollBar2}) bar->setFocusPolicy(Qt::NoFocus);
    bsSkinMemo21->attachScrollBars(bsSkinScrollBar1, bsSkinScrollBar2);
    // The bars sit over the box's edges, as laid out.
    bsSkinScrollBar1->raise();
    bsSkinScrollBar2->raise();

    bsSkinButton1 = place<QPushButton>(c, "bsSkinButton1", 298, 144, 89, 21);
    bsSkinButton1->setText(QStringLiteral("現有數校正"));
    bsSkinButton2 = place<QPushButton>(c, "bsSkinButton2", 407, 144, 81, 25);
    bsSkinButton2->setText(QStringLiteral("離開"));
    for (QPushButton* button : {bsSkinButton1, bsSkinButton2}) {
        button->setFont(fonts::arial14());
        button->setAutoDefault(false);
    }

    SpeedButton1 = place<QToolButton>(c, "SpeedButton1", 472, 24, 23, 22);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->hide();

    bsSkinGauge2 = place<SkinGauge>(c, "bsSkinGauge2", 0, 189, kClientWidth, kGaugeHeight);
    bsSkinGauge1 = place<SkinGauge>(c, "bsSkinGauge1", 0, 209, kClientWidth, kGaugeHeight);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);

    for (QLabel* label : {bsSkinStdLabel1, Label1}) label->setFocusPolicy(Qt::NoFocus);
    setTabOrder(bsSkinButton1, bsSkinButton2);
    setTabOrder(bsSkinButton2, bsSkinMemo21);
    setTabOrder(bsSkinMemo21, bsSkinEdit1);
    // The first control in tab order has the focus when the window opens.
    bsSkinButton1->setFocus();

    // The frame and the caption bar come on top of the client area: 510 + 2 = 512 wide and 24 +
    // 229 + 2 = 255 high.
    resize(kClientWidth + 2 * kFrame, CaptionBar::kHeight + kClientHeight + 2 * kFrame);
}

void TFormVornel::connectHandlers() {
    connect(Timer1, &QTimer::timeout, this, [this] { dispatch([this] { Timer1Timer(Timer1); }); });
    connect(bsSkinButton1, &QPushButton::clicked, this,
            [this] { dispatch([this] { bsSkinButton1Click(bsSkinButton1); }); });
    connect(bsSkinButton2, &QPushButton::clicked, this,
            [this] { dispatch([this] { bsSkinButton2Click(bsSkinButton2); }); });
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { dispatch([this] { SpeedButton1Click(SpeedButton1); }); });
    // The caption bar's close is the same request as the exit button.
    connect(captionBar, &CaptionBar::closeRequested, this,
            [this] { dispatch([this] { requestClose(); }); });
    // These three change only the window itself, so they bypass the dispatcher and work outside
    // any handler's bookkeeping.
    connect(captionBar, &CaptionBar::minimiseRequested, this, &QWidget::showMinimized);
    connect(captionBar, &CaptionBar::maximiseToggled, this, &TFormVornel::toggleMaximise);
    connect(captionBar, &CaptionBar::rollUpToggled, this, &TFormVornel::toggleRollUp);
}

void TFormVornel::FormCreate(QObject*) {
    run_->prepare();
    // The run took the id leniently; an id with no Big5 form is reported here, before
    // a single-product run could start.
    Label1->setText(fromBig5(big5Argument(arguments_.first)));
    // No layout manages the client area, so the label would keep the width of its first text and
    // cut off a longer id.
    Label1->adjustSize();
    // Reached only when nothing above has thrown. The timer needs the event loop to fire, so the
    // run cannot begin inside the constructor.
    if (singleProduct_) Timer1->start();
}

void TFormVornel::Timer1Timer(QObject*) {
    Timer1->stop();
    // A direct call keeps the whole run inside the timer's handler, so its failure reaches that
    // handler's dispatch.
    bsSkinButton1Click(Timer1);
}

// The on-hand correction, with the lent correction pressed in through the hidden button.
void TFormVornel::bsSkinButton1Click(QObject*) {
    // A steady clock, so that setting the system time during a run does not distort the duration
    // in the summary.
    const auto started = std::chrono::steady_clock::now();
    try {
        recount::OnHandCorrection correction = run_->beginOnHand();
        // The lent correction runs between the two halves of the on-hand one. For a single product
        // this call already requests a close, but the dispatcher holds it until the handler
        // returns, so finishOnHand still runs.
        SpeedButton1Click(SpeedButton1);
        run_->finishOnHand(correction);
    } catch (...) {
        // The run's own failure is the one to report.
        try {
            showRunSummary(started);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: no summary of the run: %s\n", qPrintable(applicationTitle()), e.what());
        }
        // The inner catch has ended by now, so this rethrows the run's exception and not one from
        // the summary.
        throw;
    }
    showRunSummary(started);
    if (singleProduct_) requestClose();
}

void TFormVornel::showRunSummary(std::chrono::steady_clock::time_point started) {
    const recount::RunResult result = run_->result();
    for (const QString& text : runSummaryLines(result, std::chrono::steady_clock::now() - started))
        bsSkinMemo21->appendLine(text);
}

void TFormVornel::SpeedButton1Click(QObject*) {
    run_->lent();
    if (singleProduct_) requestClose();
}

void TFormVornel::bsSkinButton2Click(QObject*) { requestClose(); }

void TFormVornel::dispatch(const std::function<void()>& handler) {
    dispatcher_.dispatch([&] {
        // An exception here skips the flush below; reportError makes up for it by flushing first.
        handler();
        // The log is complete whenever a handler is done.
        bsSkinMemo21->flush();
    });
}

int TFormVornel::exitStatus() const {
    return singleProduct_ && dispatcher_.anyFailed() ? 1 : 0;
}

// Receives the text of whatever escaped a handler. After a stop signal it only records the
// position. Otherwise the text goes to standard error, and then a single-product run shows a box
// with a time limit, if one is set, and closes; a window with a close pending shows none; any
// other shows a box without a limit.
void TFormVornel::reportError(const QString& message) {
    bsSkinMemo21->flush();
    // The failure is the cancelled statement: the program ends and says where instead.
    if (db::StopSignals::received()) {
        stoppedAt_ = position();
        return;
    }
    QString text = errorReportText(message);
    std::fprintf(stderr, "%s: %s\n", qPrintable(applicationTitle()), qPrintable(text));
    // Whoever reads standard error gets the places.
    if (std::string advice = missingDefinitionAdvice(); !advice.empty())
        std::fprintf(stderr, "%s\n", advice.c_str());
    // The operator mends these in the definition file: told in Chinese first, the data
    // layer's English beside it.
    if (QString chinese = definitionFailureInChinese(database_->connection().definitionFile()); !chinese.isEmpty())
        text = chinese + QLatin1Char('\n') + text;
    // A failure in FormCreate comes before the window is shown, and the box then gets no parent
    // rather than a hidden one.
    QWidget* parent = isVisible() ? this : nullptr;
    if (singleProduct_) {
        // The caller waits for the program, and nobody may be there to press OK: the
        // box closes by itself, and the failed run ends the program.
        if (errorTimeout_.count() > 0) boxes_.error(parent, applicationTitle(), text, errorTimeout_);
        requestClose();
        return;
    }
    // With a close pending the program is about to end; the report went to standard
    // error.
    if (dispatcher_.closePending()) return;
    boxes_.error(parent, applicationTitle(), text, std::nullopt);
}

QString TFormVornel::stoppedAt() const {
    // A handler that was cut short has left its position here. stage_ alone could not tell,
    // because it keeps the last stage after a run has ended.
    if (!stoppedAt_.isEmpty()) return stoppedAt_;
    // Waiting: for the single-product run to start, or for the operator.
    return stage_ ? QString() : position();
}

QString TFormVornel::position() const {
    if (!stage_) return QStringLiteral("start-up");
    QString text = stageName(*stage_);
    // Outside the two loops warehouse_ can still hold the last one shown, so it is left out there.
    // Inside, the text reads like "the lent correction, warehouse A1".
    bool inWarehouseLoop =
        *stage_ == recount::Stage::LentPasses || *stage_ == recount::Stage::OnHandPasses;
    if (inWarehouseLoop && !warehouse_.isEmpty()) text += QStringLiteral(", warehouse ") + warehouse_;
    return text;
}

void TFormVornel::carryOutClose() {
    bsSkinMemo21->flush();
    // Set before close(), because closeEvent puts a close off while a handler counts as running
    // unless this flag is set.
    closing_ = true;
    close();
}

SkinGauge* TFormVornel::gauge(recount::Gauge which) const {
    // The warehouse gauge is the lower of the two.
    return which == recount::Gauge::Warehouse ? bsSkinGauge1 : bsSkinGauge2;
}

void TFormVornel::showWarehouse(std::string_view text) {
    warehouse_ = fromBig5(text);
    bsSkinEdit1->setText(warehouse_);
    // The field is narrow: a long id:name shows its start, the id, and the whole text
    // on hovering.
    bsSkinEdit1->setCursorPosition(0);
    bsSkinEdit1->setToolTip(warehouse_);
    // The sleep below blocks this thread, so a merely queued update would not be drawn in time.
    if (bsSkinEdit1->isVisible()) bsSkinEdit1->repaint();
    // An operator sees each warehouse, and its log so far, for half a second; one that is
    // recounted for half a second more, before its rows go by.
    const bool recounted = !passingOver_;
    // The flag holds for one warehouse, so passingOverWarehouse has to be called before the
    // showWarehouse it belongs to.
    passingOver_ = false;
    bsSkinMemo21->flush();
    // The caller waits as well: showing ten recounted warehouses and four passed over takes 10 * 1
    // + 4 * 0.5 = 12 seconds in sleeps alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(recounted ? 1000 : 500));
}

void TFormVornel::setGaugeMax(recount::Gauge which, int maximum) {
    gauge(which)->setMaximum(maximum);
}

void TFormVornel::setGaugeValue(recount::Gauge which, int value) { gauge(which)->setValue(value); }

void TFormVornel::advanceGauge(recount::Gauge which) { gauge(which)->advance(); }

void TFormVornel::line(std::string_view text) { bsSkinMemo21->appendLine(fromBig5(text)); }

void TFormVornel::notice(std::string_view text) {
    // A single-product run has a close pending from the lent correction on, so a later notice
    // opens no box that would wait for an operator.
    if (dispatcher_.closePending()) return;
    bsSkinMemo21->flush();
    boxes_.notice(this, applicationTitle(), fromBig5(text));
}

void TFormVornel::requestClose() { dispatcher_.requestClose(); }

bool TFormVornel::stopRequested() const { return db::StopSignals::received(); }

void TFormVornel::beginStage(recount::Stage stage) {
    stage_ = stage;
    // Otherwise a stop before the first warehouse of this loop would name the last one of the loop
    // before.
    if (stage == recount::Stage::LentPasses || stage == recount::Stage::OnHandPasses)
        warehouse_.clear();
}

void TFormVornel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events can come again, and centring each time would undo a move by the operator. With
    // an available area of 1920 by 1040, a window of 512 by 255 goes to (959 - 256, 519 - 127) =
    // (703, 392).
    if (placed_) return;
    placed_ = true;
    if (QScreen* s = screen()) {
        QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    activateWindow();
}

void TFormVornel::closeEvent(QCloseEvent* event) {
    // A close from outside while a handler runs (a modal box is open) waits like any
    // other request.
    if (!closing_ && dispatcher_.insideHandler()) {
        // Ignoring the event keeps the window open for now; the close comes back through
        // carryOutClose with closing_ set and is then accepted.
        event->ignore();
        requestClose();
        return;
    }
    bsSkinMemo21->flush();
    event->accept();
}

void TFormVornel::changeEvent(QEvent* event) {
    // The window manager can change the state too, so the caption follows this event and not
    // toggleMaximise.
    if (event->type() == QEvent::WindowStateChange)
        captionBar->setMaximised(windowState() & Qt::WindowMaximized);
    if (event->type() == QEvent::ActivationChange) captionBar->update();
    QWidget::changeEvent(event);
}

void TFormVornel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(skin::border);
    // drawRect with a one-pixel pen covers one column and row more than its size, so the
    // unadjusted rectangle would lose its right and bottom edges. The layout's margin of kFrame
    // keeps the children off this line.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TFormVornel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == clientArea && event->type() == QEvent::Resize) dockGauges();
    // The base class returns false here, so the client area still gets its own resize event.
    return QWidget::eventFilter(watched, event);
}

// The gauges are kept at the bottom by hand. At the built size of 510 by 229 they land at 229 - 20
// = 209 and 229 - 40 = 189, the places buildControls gives them.
void TFormVornel::dockGauges() {
    int width = clientArea->width();
    int bottom = clientArea->height();
    bsSkinGauge1->setGeometry(0, bottom - kGaugeHeight, width, kGaugeHeight);
    bsSkinGauge2->setGeometry(0, bottom - 2 * kGaugeHeight, width, kGaugeHeight);
}

void TFormVornel::toggleMaximise() {
    // Unrolled first, since a rolled-up window has its client area hidden and would be maximised
    // without its contents.
    if (rolledUp_) toggleRollUp();
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void TFormVornel::toggleRollUp() {
    if (isMaximized()) showNormal();
    rolledUp_ = !rolledUp_;
    if (rolledUp_) {
        // Read before the client area is hidden, as this is the height that unrolling returns to,
        // 255 at the built size.
        unrolledHeight_ = height();
        clientArea->hide();
        // Hiding the client area removes its minimum height of 229 from the layout. The layout has
        // to take that in before the resize, or the window could not shrink to 24 + 2 = 26.
        layout()->activate();
        resize(width(), CaptionBar::kHeight + 2 * kFrame);
    } else {
        clientArea->show();
        // In the same way the layout counts the client area again before the old height is
        // restored.
        layout()->activate();
        resize(width(), unrolledHeight_);
    }
    captionBar->setRolledUp(rolledUp_);
}

} // namespace vornel::app
