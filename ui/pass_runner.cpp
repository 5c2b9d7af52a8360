/*
 * Runs one pass on a worker thread and follows it from a timer in a nested event loop; the outcome
 * comes back in locals that the caller reads after the join.
 */
#include "pass_runner.h"

#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "progress_bar_sink.h"

namespace {
constexpr int kRefreshMilliseconds = 15;
}

dedup::PassResult RunPassWithLiveBar(const std::string& inputPath, dedup::DedupMode mode,
                                     QProgressBar* bar) {
    const int oldMin = bar->minimum(), oldMax = bar->maximum(), oldValue = bar->value();
    bar->setRange(0, 0);
    ProgressBarSink sink(bar);
    std::exception_ptr failure;
    dedup::PassResult result;
    std::atomic<bool> finished{false};
    auto pass = [&] {
        try {
            result = dedup::RunDedupPass(inputPath, mode, sink);
        } catch (...) {
            failure = std::current_exception();
        }
        // Set last, after result or failure has its value, as a tick that sees it ends the waiting
        // loop.
        finished = true;
    };

    std::thread worker;
    try {
        worker = std::thread(pass);
    } catch (const std::system_error&) {
        pass();  // no thread to be had: run it here, without repaints
    }
    if (worker.joinable()) {
        QEventLoop loop;
        QTimer refresh;
        refresh.setInterval(kRefreshMilliseconds);
        QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
            sink.Show();
            if (finished) loop.quit();
        });
        refresh.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
    }
    if (failure) {
        bar->setRange(oldMin, oldMax);
        bar->setValue(oldValue);
        std::rethrow_exception(failure);
    }
    // The final figures may have been stored after the last tick drew the bar, and a pass run
    // without a worker has had no tick.
    sink.Show();
    return result;
}
