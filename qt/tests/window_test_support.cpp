#include "window_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "unit1.h"

namespace {

// Forwards everything to the window's sink; the hook runs after each new position.
class ForwardingProgress : public dedup::Progress {
public:
    ForwardingProgress(dedup::Progress& inner, std::function<void(int32_t, int32_t)> onPosition)
        : inner_(inner), onPosition_(std::move(onPosition)) {}

    void SetMin(int32_t min) override { inner_.SetMin(min); }
    void SetMax(int32_t max) override {
        // Kept for the hook, which gets the range's end with each position; it is 0 until the pass
        // sets one.
        max_ = max;
        inner_.SetMax(max);
    }
    void SetPosition(int32_t position) override {
        // The window's sink gets the position first, so a hook that blocks does so with that step
        // already reported.
        inner_.SetPosition(position);
        onPosition_(position, max_);
    }
    bool StopRequested() override { return inner_.StopRequested(); }

private:
    dedup::Progress& inner_;
    std::function<void(int32_t, int32_t)> onPosition_;
    std::atomic<int32_t> max_{0};
};

// Allocates a block, writes it all and frees it; the write keeps the block from being elided.
void TouchBlocks(const std::vector<size_t>& sizes) {
    std::vector<char*> blocks;
    // All the blocks are held together before the first is freed, so four of 10 MiB stand at 40
    // MiB at once.
    for (size_t size : sizes) {
        auto* block = static_cast<char*>(std::malloc(size));
        if (block == nullptr) return;
        std::memset(block, 1, size);
        blocks.push_back(block);
    }
    volatile char sum = 0;
    for (char* block : blocks) {
        sum = sum + block[0];
        std::free(block);
    }
}

bool RunXdotool(const QStringList& arguments) {
    // Blocks until xdotool exits. A program that cannot start or that crashes gives a negative
    // code, so that is false too.
    return QProcess::execute("xdotool", arguments) == 0;
}

}  // namespace

TemporarySettings::TemporarySettings() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
}

BoxWatch::BoxWatch() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        texts << box->text();
        icon = box->icon();
        caption = box->windowTitle();
        // Comes last, because accepting ends the box's exec() and its owner may then destroy it.
        box->accept();
    });
    poll_.start(10);
}

void ChooseInDialog(const QString& path) {
    // The handler runs later, from the event loop, so it holds its own copy of path.
    WhenModal<QFileDialog>([path](QFileDialog* dialog) {
        // The object name Qt gives the name field of its own file dialog; a native dialog has no
        // such child.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name != nullptr);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QStringList FilesIn(const QString& directory) {
    // QDir::System brings in what QDir::Files alone leaves out, such as broken symbolic links.
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool OnX11() {
    return QGuiApplication::platformName() == "xcb";
}

bool PressKeys(const QString& xdotoolKeys, const QKeySequence& keys) {
    // True means that xdotool exited with 0, not that the window has handled the key: the event
    // still has to come back from the server through the event loop. The Qt branch below delivers
    // it before returning.
    if (OnX11()) return RunXdotool({"key", "--clearmodifiers", xdotoolKeys});
    QWindow* focused = QGuiApplication::focusWindow();
    if (focused == nullptr) return false;
    QTest::keySequence(focused, keys);
    return true;
}

bool TypeText(const QString& text) {
    if (OnX11()) return RunXdotool({"type", "--delay", "15", text});
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) return false;
    QTest::keyClicks(focused, text);
    return true;
}

bool WaitForPassEnd(TForm1* form) {
    // qWaitFor keeps processing events while it waits. A pass that has not been started counts as
    // ended, so start it first.
    return QTest::qWaitFor([form] { return !form->PassRunner1->IsRunning(); }, 30000);
}

PassRunner::Pass HeldPass::Pass() {
    // The pass captures this, so the HeldPass must outlive every run of it.
    return [this](const std::string& inputPath, dedup::DedupMode mode, dedup::Progress& sink) {
        ForwardingProgress progress(sink, [this, &sink](int32_t position, int32_t) {
            // Position 0 returns before the exchange and leaves the hold unused. The first
            // positive position sets held_ and stays; later ones, and later passes from the same
            // HeldPass, find it true and go straight on.
            if (position <= 0 || held_.exchange(true)) return;
            // A test that never asks for a stop gets the pass going again after 20 s, inside the
            // 30 s of WaitForPassEnd.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!sink.StopRequested() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        return dedup::RunDedupPass(inputPath, mode, progress);
    };
}

PassRunner::Pass SlowPass() {
    return [](const std::string& inputPath, dedup::DedupMode mode, dedup::Progress& sink) {
        std::atomic<int32_t> lastHundredth{0};
        ForwardingProgress progress(sink, [&lastHundredth](int32_t position, int32_t max) {
            // With max 1000, position 257 gives 25. The product is taken in 64 bits because
            // position * 100 would overflow an int32_t from about 21.5 million on.
            const int32_t hundredth =
                max > 0 ? static_cast<int32_t>(int64_t{position} * 100 / max) : 0;
            // Sleeps when the hundredth changes, not at each position: a steady rise from 0 to 100
            // adds about 0.4 s.
            if (lastHundredth.exchange(hundredth) == hundredth) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        });
        // A small budget sends even a small list through sorted runs on disk, so that the
        // bar moves in many steps, as it does over a large list.
        dedup::PassOptions options;
        options.memoryBudget = 64 << 10;
        return dedup::RunDedupPass(inputPath, mode, progress, options);
    };
}

PassRunner::Pass HeapChurningPass() {
    return [](const std::string& inputPath, dedup::DedupMode mode, dedup::Progress& sink) {
        const dedup::PassResult result = dedup::RunDedupPass(inputPath, mode, sink);
        constexpr size_t kMiB = size_t{1} << 20;
        // The order matters with glibc's default thresholds on 64-bit: freeing this mapped block
        // raises the mmap threshold to about 24 MiB and the trim threshold to twice that. The 10
        // MiB blocks then come from an arena, and their 40 MiB stay below the trim threshold when
        // freed.
        TouchBlocks({24 * kMiB});
        TouchBlocks({10 * kMiB, 10 * kMiB, 10 * kMiB, 10 * kMiB});
        return result;
    };
}
