// Measures what the window's log and product gauge cost during a run: one handler writes
// many log lines with one gauge step each, without servicing the event loop. The same
// loop without a window gives the cost of making the lines, so the log's share shows.
//
//   vornel-log-memory [--lines N] [--products-per-warehouse N]

#include "app/FrmVornel.h"
#include "app/MessageBoxes.h"
#include "bench/log_memory/ResourceUse.h"
#include "recount/Texts.h"

#include <QApplication>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using vornel::bench::ResourceUse;
using vornel::recount::Gauge;

// The form's start-up probe fails against a missing definition; nobody presses OK.
class SilentBoxes final : public vornel::app::MessageBoxes {
public:
    void error(QWidget*, const QString&, const QString&, std::optional<std::chrono::seconds>) override {}
    void notice(QWidget*, const QString&, const QString&) override {}
};

// "品號:P0012345  數量:123" as Big5, like a recount pass's result row.
class LineMaker {
public:
    const std::string& line(long row, long productsPerWarehouse) {
        line_.assign(vornel::recount::texts::productLabel());
        char digits[24];
        std::snprintf(digits, sizeof digits, "P%07ld", row % productsPerWarehouse);
        line_ += digits;
        line_ += vornel::recount::texts::quantityLabel();
        auto end = std::to_chars(digits, digits + sizeof digits, (row * 7919) % 100000).ptr;
        line_.append(digits, end);
        return line_;
    }

private:
    std::string line_;
};

struct Figures {
    double wallSeconds;
    double cpuSeconds;
    long peakKiB;
};

Figures between(const ResourceUse& start, const ResourceUse& end) {
    return {std::chrono::duration<double>(end.wall - start.wall).count(),
            end.cpuSeconds - start.cpuSeconds, end.peakKiB};
}

void report(const char* name, long lines, const Figures& f) {
    std::printf("%-9s %9ld lines  wall %7.3f s  %7.3f us/line  cpu %7.3f s  %7.3f us/line  "
                "peak RSS %7.1f MiB\n",
                name, lines, f.wallSeconds, f.wallSeconds * 1e6 / lines, f.cpuSeconds,
                f.cpuSeconds * 1e6 / lines, f.peakKiB / 1024.0);
}

long argument(int argc, char** argv, const char* name, long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atol(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    const long lines = argument(argc, argv, "--lines", 1'000'000);
    const long perWarehouse = argument(argc, argv, "--products-per-warehouse", 10'000);
    if (lines <= 0 || perWarehouse <= 0) {
        std::fprintf(stderr, "usage: %s [--lines N] [--products-per-warehouse N]\n", argv[0]);
        return 2;
    }
    LineMaker maker;

    // Before any window exists, so that its peak is the loop's alone.
    ResourceUse start = ResourceUse::now();
    std::size_t checksum = 0;
    for (long row = 0; row < lines; ++row) checksum += maker.line(row, perWarehouse).size();
    report("baseline", lines, between(start, ResourceUse::now()));

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SilentBoxes boxes;
    vornel::app::TFormVornel form({}, boxes, "/nonexistent/vornel-log-memory.ini");
    form.show();
    QApplication::processEvents();
    ResourceUse opened = ResourceUse::now();
    std::printf("window open: peak RSS %.1f MiB\n", opened.peakKiB / 1024.0);

    start = ResourceUse::now();
    form.dispatch([&] {
        for (long row = 0; row < lines; ++row) {
            if (row % perWarehouse == 0) {
                form.setGaugeMax(Gauge::Product, static_cast<int>(perWarehouse));
                form.setGaugeValue(Gauge::Product, 0);
            }
            form.advanceGauge(Gauge::Product);
            const std::string& text = maker.line(row, perWarehouse);
            checksum += text.size();
            form.line(text);
        }
    });
    Figures window = between(start, ResourceUse::now());
    report("window", lines, window);
    std::printf("window growth over the open window: %.1f MiB, %.0f bytes/line\n",
                (window.peakKiB - opened.peakKiB) / 1024.0,
                (window.peakKiB - opened.peakKiB) * 1024.0 / lines);
    std::printf("(checksum %zu)\n", checksum);
    return 0;
}
