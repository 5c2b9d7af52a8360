// window-pass-bench [--drop-with-original] [--stop-after SECONDS] INPUT
// Runs the pass as the window runs it: on a worker thread, with a real progress bar of the
// window's width kept up to date by the window's event loop, on Qt's offscreen platform, and
// with the heap kept lean as the window keeps it. Prints, on one line: "seconds" of the pass,
// the bar's "repaints" and "steps" (value changes), how long it stayed "busy" (seconds before
// the range was set), with --stop-after the seconds from the stop request to the pass's
// end ("stop-to-end"), and the resident memory before, at the peak and a second after the
// pass, in MiB.

#include <QApplication>
#include <QProgressBar>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dedup/exceptions.h"
#include "dedup/memory/proc_status_posix.h"
#include "heap_release.h"
#include "pass_runner.h"

namespace {

using Clock = std::chrono::steady_clock;

class CountingBar : public QProgressBar {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        QProgressBar::paintEvent(event);
    }
};

// A figure of /proc/self/status ("VmRSS", "VmHWM"), in MiB.
double StatusMiB(const char* field) {
    return static_cast<double>(dedup::StatusBytes("/proc/self/status", field)) / (1 << 20);
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    LimitHeapRetention();
    bool drop = false;
    double stopAfter = -1;
    int arg = 1;
    for (; arg < argc - 1; ++arg) {
        if (std::strcmp(argv[arg], "--drop-with-original") == 0) {
            drop = true;
        } else if (std::strcmp(argv[arg], "--stop-after") == 0 && arg + 1 < argc - 1) {
            stopAfter = std::atof(argv[++arg]);
        } else {
            break;
        }
    }
    if (arg != argc - 1) {
        std::fprintf(stderr,
                     "usage: window-pass-bench [--drop-with-original] [--stop-after SECONDS] "
                     "INPUT\n");
        return 2;
    }
    CountingBar bar;
    bar.setGeometry(0, 0, 177, 17);
    bar.setRange(0, 100);
    bar.show();
    int steps = 0;
    Clock::time_point determinate{};
    QObject::connect(&bar, &QProgressBar::valueChanged, [&] { ++steps; });
    QTimer watchBusy;
    QObject::connect(&watchBusy, &QTimer::timeout, [&] {
        if (determinate == Clock::time_point{} && bar.maximum() > bar.minimum())
            determinate = Clock::now();
    });
    watchBusy.start(5);

    PassRunner runner(&bar);
    int status = 0;
    Clock::time_point stopRequested{}, ended{};
    QObject::connect(&runner, &PassRunner::Finished, [&](const shell::BatchOutcome& outcome) {
        ended = Clock::now();
        ReleaseFreeHeap();
        if (outcome.stopped) {
            std::printf("stopped\n");
        } else if (!outcome.failures.empty()) {
            std::fprintf(stderr, "%s\n", outcome.failures.front().message.c_str());
            status = 1;
        } else {
            std::printf("written %zu ", outcome.written.size());
        }
        // Idle a moment, as the window would, before measuring.
        QTimer::singleShot(1000, &application, &QApplication::quit);
    });
    if (stopAfter >= 0) {
        QTimer::singleShot(static_cast<int>(stopAfter * 1000), [&] {
            stopRequested = Clock::now();
            runner.RequestStop();
        });
    }
    const double rssBefore = StatusMiB("VmRSS");
    const auto start = Clock::now();
    runner.Start({argv[arg]}, drop ? dedup::DedupMode::DropWithOriginal : dedup::DedupMode::KeepOne,
                 {});
    application.exec();
    std::printf("seconds %.3f repaints %d steps %d busy %.3f", Seconds(ended - start), bar.paints,
                steps, determinate == Clock::time_point{} ? -1.0 : Seconds(determinate - start));
    if (stopRequested != Clock::time_point{})
        std::printf(" stop-to-end %.3f", Seconds(ended - stopRequested));
    std::printf(" rss-before-MiB %.1f peak-MiB %.1f rss-after-MiB %.1f\n", rssBefore,
                StatusMiB("VmHWM"), StatusMiB("VmRSS"));
    return status;
}
