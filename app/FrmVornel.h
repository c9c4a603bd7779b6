#pragma once

#include "app/CommandLineArguments.h"
#include "app/HandlerDispatcher.h"
#include "app/MessageBoxes.h"
#include "db/Database.h"
#include "recount/run/CorrectionRun.h"
#include "recount/run/RunLog.h"
#include "recount/RunProgress.h"

#include <QStringList>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;

namespace vornel::app {

class CaptionBar;
class LogMemo;
class SkinGauge;

// The program's one window. It draws its own frame and caption bar, shows the run's
// progress and log, composes the run's steps in its handlers, and runs every handler
// through one dispatcher.
class TFormVornel : public QWidget, public recount::RunProgress, public recount::RunLog {
    Q_OBJECT
public:
    // `arguments` excludes the program's name. FormCreate has run when this returns.
    TFormVornel(const QStringList& arguments, MessageBoxes& boxes,
                std::filesystem::path definitionFile = db::defaultDefinitionFile(),
                QWidget* parent = nullptr);
    ~TFormVornel() override;

    // Handlers; none of them uses its sender.
    void FormCreate(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void bsSkinButton1Click(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void bsSkinButton2Click(QObject* Sender);

    // Runs a handler as an event does: what escapes it is reported, and a pending close
    // is carried out once the outermost handler has returned.
    void dispatch(const std::function<void()>& handler);
    bool closePending() const { return dispatcher_.closePending(); }
    // The pending close has been carried out: the program is to end, even when that
    // happened before the window was first shown.
    bool closed() const { return closing_; }
    // 1 when the program was started for one product ("-a") and any handler, start-up
    // included, ended in an error: the caller must learn that the correction failed.
    int exitStatus() const;
    // Where a stop signal found the program: the stage, and the warehouse in a warehouse
    // loop, of the handler it cut short; "start-up" while no run had begun; empty when it
    // found the window waiting after a run.
    QString stoppedAt() const;
    // Whether the stop cut a handler short, its statement in progress rolled back.
    bool stopCutAHandlerShort() const { return !stoppedAt_.isEmpty(); }

    // The run's progress and log.
    void showWarehouse(std::string_view text) override;
    void setGaugeMax(recount::Gauge gauge, int maximum) override;
    void setGaugeValue(recount::Gauge gauge, int value) override;
    void advanceGauge(recount::Gauge gauge) override;
    void passingOverWarehouse() override { passingOver_ = true; }
    void beginStage(recount::Stage stage) override;
    bool stopRequested() const override;
    void line(std::string_view text) override;
    void notice(std::string_view text) override;

    // Asks for the program to end once the running handler has returned.
    void requestClose();
    // Started as "PRODUCT -a": one product, corrected at once, then the program ends.
    bool singleProductMode() const { return singleProduct_; }

    db::Database& database() { return *database_; }
    const recount::CorrectionRun& run() const { return *run_; }
    SkinGauge* gauge(recount::Gauge gauge) const;

    // The controls, under the names of the window's layout.
    QLabel* bsSkinStdLabel1;
    QLineEdit* bsSkinEdit1;
    QLabel* Label1;
    LogMemo* bsSkinMemo21;
    QScrollBar* bsSkinScrollBar1;
    QScrollBar* bsSkinScrollBar2;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
    QToolButton* SpeedButton1;
    SkinGauge* bsSkinGauge2;
    SkinGauge* bsSkinGauge1;
    QTimer* Timer1;
    CaptionBar* captionBar;
    QWidget* clientArea;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void dockGauges();
    void reportError(const QString& message);
    // Ends the log with what the on-hand correction begun at `started` did, failed or not.
    void showRunSummary(std::chrono::steady_clock::time_point started);
    QString position() const;
    void carryOutClose();
    void toggleMaximise();
    void toggleRollUp();

    MessageBoxes& boxes_;
    CommandLineArguments arguments_;
    bool singleProduct_;
    std::unique_ptr<db::Database> database_;
    std::unique_ptr<recount::CorrectionRun> run_;
    HandlerDispatcher dispatcher_;
    // How long the error report of a single-product run waits for OK; 0: no box.
    std::chrono::seconds errorTimeout_;
    std::optional<recount::Stage> stage_;
    QString warehouse_;
    // The warehouse shown next is passed over (its id holds "/").
    bool passingOver_ = false;
    QString stoppedAt_;
    bool closing_ = false;
    bool placed_ = false;
    bool rolledUp_ = false;
    int unrolledHeight_ = 0;
};

} // namespace vornel::app
