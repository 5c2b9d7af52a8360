// window-pass-bench [--drop-with-original] INPUT
// Runs the pass as the window runs it: on a worker thread, with a real progress bar of
// the window's width kept up to date by the window's event loop, on Qt's offscreen
// platform. Prints the seconds
// and how often the bar was repainted, to compare with nembrel-bench on the same file.

#include <QApplication>
#include <QProgressBar>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "dedup/dedup_pass.h"
#include "dedup/exceptions.h"
#include "pass_runner.h"

namespace {

class CountingBar : public QProgressBar {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        QProgressBar::paintEvent(event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bool drop = argc == 3 && std::strcmp(argv[1], "--drop-with-original") == 0;
    if (argc != 2 && !drop) {
        std::fprintf(stderr, "usage: window-pass-bench [--drop-with-original] INPUT\n");
        return 2;
    }
    CountingBar bar;
    bar.setGeometry(0, 0, 177, 17);
    bar.show();
    const auto start = std::chrono::steady_clock::now();
    dedup::PassResult result;
    try {
        result = RunPassWithLiveBar(
            argv[argc - 1], drop ? dedup::DedupMode::DropWithOriginal : dedup::DedupMode::KeepOne,
            &bar);
    } catch (const dedup::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("lines %llu seconds %.3f repaints %d\n",
                static_cast<unsigned long long>(result.lines), seconds, bar.paints);
    return 0;
}
