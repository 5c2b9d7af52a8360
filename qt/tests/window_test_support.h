#pragma once
// What the window tests share: driving the file dialog and message boxes, waiting for a
// pass, pressing keys as a user does, files, and pass stand-ins that hold or slow a pass.

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <functional>

#include "dedup/dedup_pass.h"
#include "pass_runner.h"

class TForm1;

// While it lives, the user's settings store (QSettings' native format, user scope) is an
// empty folder of its own, so that a window under test neither reads nor changes the real
// user's settings. Make one before the first window.
class TemporarySettings {
public:
    TemporarySettings();
    // The folder the store is in.
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Calls handle with the modal widget of type T once it shows; gives up after 5 s.
template <typename T>
void WhenModal(std::function<void(T*)> handle, int triesLeft = 500) {
    QTimer::singleShot(10, [handle, triesLeft] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            handle(modal);
        } else if (triesLeft > 0) {
            WhenModal<T>(handle, triesLeft - 1);
        }
    });
}

// While it lives, accepts every message box that shows, keeping its text, and the icon
// and caption of the last one.
class BoxWatch {
public:
    BoxWatch();
    QStringList texts;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;

private:
    QTimer poll_;
};

// Types path into the open file dialog when it shows, and accepts it.
void ChooseInDialog(const QString& path);

// The file's bytes, or "<missing>".
QByteArray ReadAll(const QString& path);
// Writes bytes as the file's whole content; false when it cannot.
bool WriteAll(const QString& path, const QByteArray& bytes);
// The names of the files in a directory, hidden ones included, sorted.
QStringList FilesIn(const QString& directory);

// True on a real X server (Qt's xcb platform), where keys go through the server.
bool OnX11();
// Presses a key combination as a user would: through the X server to the focused window
// (xdotool's key names) on X11, else as Qt's test events to the window with the focus.
// False when the key could not be sent.
bool PressKeys(const QString& xdotoolKeys, const QKeySequence& keys);
// Types text into the focused window as a user would; false when it could not.
bool TypeText(const QString& text);

// Waits until the window's pass has ended; false after 30 s.
bool WaitForPassEnd(TForm1* form);

// A stand-in for the core's pass: the real pass, whose progress holds at its first step
// after the range until the window asks it to stop, so that a test can act mid-pass.
class HeldPass {
public:
    PassRunner::Pass Pass();
    // True once the pass is held mid-way.
    bool Held() const { return held_; }

private:
    std::atomic<bool> held_{false};
};

// A stand-in for the core's pass: the real pass, slowed down at each hundredth of its
// range, so that the bar can be watched rising.
PassRunner::Pass SlowPass();

// A stand-in for the core's pass: the real pass, then, on the pass's thread, the heap traffic
// of a pass over a gigabyte: a big block freed, then 40 MiB in blocks of 10 MiB freed.
// That is what glibc kept after real passes of that size, when left to itself.
PassRunner::Pass HeapChurningPass();
