// The window while a pass runs, driven as a user would: the window stays alive, Escape
// and closing stop the pass, the bar rises, the keyboard works after a pass, and memory
// returns to its idle level. On Qt's xcb platform keys go through the X server.

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <string>

#include "application.h"
#include "dedup/pass_meter.h"
#include "pass_runner.h"
#include "result_line.h"
#include "unit1.h"
#include "window_language.h"
#include "window_test_support.h"

namespace {

// A list of distinct words, enough for the pass to take many steps.
QByteArray DistinctLines(int count) {
    QByteArray lines;
    for (int i = count; i > 0; --i) lines += "line " + QByteArray::number(i * 7919 % 100003) + "\n";
    return lines;
}

QLineEdit* NameField(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>("fileNameEdit");
}

// The resident size of this process in MiB.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

}  // namespace

class TForm1PassTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        form_ = new TForm1();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_));
        input_ = dir_.filePath("list.txt");
        output_ = dir_.filePath("list_out.txt");
        QVERIFY(WriteAll(input_, DistinctLines(20000)));
    }
    void cleanup() {
        delete form_;
        QFile::remove(input_);
        QFile::remove(output_);
    }

    // While a pass runs, Start, the check box and Open are disabled and the window still
    // answers; Escape stops the pass without a box, leaving no output, no temporary file
    // and an earlier output as it was; the bar is empty, the result line in its place says
    // so; the controls come back and Start has the focus.
    void escapeStopsThePass() {
        QVERIFY(WriteAll(output_, "earlier\r\n"));
        HeldPass held;
        form_->PassRunner1->SetPass(held.Pass());
        form_->ProgressBar1->setValue(40);
        ChooseInDialog(input_);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QTRY_VERIFY(held.Held());
        // Offscreen, no window manager hands the activation back when the dialog closes.
        if (!OnX11()) form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_));
        // The key goes to the focus window, which can lag behind the activation: until it
        // follows, Escape would reach the hidden dialog.
        QTRY_COMPARE(QGuiApplication::focusWindow(), form_->windowHandle());

        QVERIFY(!form_->Button1->isEnabled());
        QVERIFY(!form_->CheckBox1->isEnabled());
        QVERIFY(!form_->N2->isEnabled());
        bool boxShown = false;
        WhenModal<QMessageBox>([&boxShown](QMessageBox* box) {
            boxShown = true;
            box->reject();
        });
        QVERIFY(PressKeys("Escape", QKeySequence(Qt::Key_Escape)));
        QVERIFY(WaitForPassEnd(form_));

        QCOMPARE(FilesIn(dir_.path()), (QStringList{"list.txt", "list_out.txt"}));
        QCOMPARE(ReadAll(output_), QByteArray("earlier\r\n"));
        QCOMPARE(form_->ProgressBar1->value(), form_->ProgressBar1->minimum());
        QVERIFY(!form_->ProgressBar1->isVisible());
        QVERIFY(form_->ResultLine1->isVisible());
        QCOMPARE(form_->ResultLine1->text(), QString::fromUtf8("Остановлено: ничего не записано"));
        QVERIFY(form_->Button1->isEnabled());
        QVERIFY(form_->CheckBox1->isEnabled());
        QVERIFY(form_->N2->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), form_->Button1);
        QTest::qWait(100);
        QVERIFY(!boxShown);
    }

    // Closing the window during a pass stops the pass, then closes the window, within a
    // second, leaving nothing on disk.
    void closingStopsThePassAndCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("close request") << "close request";
        QTest::newRow("Alt+F4") << "Alt+F4";
        QTest::newRow("exit item") << "exit item";
    }
    void closingStopsThePassAndCloses() {
        QFETCH(QString, how);
        HeldPass held;
        form_->PassRunner1->SetPass(held.Pass());
        ChooseInDialog(input_);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QTRY_VERIFY(held.Held());

        QElapsedTimer clock;
        clock.start();
        if (how == "Alt+F4") {
            if (!OnX11()) QSKIP("the window manager's key needs a real X server");
            QVERIFY(PressKeys("alt+F4", QKeySequence(Qt::ALT | Qt::Key_F4)));
        } else if (how == "exit item") {
            form_->N4->trigger();
        } else {
            form_->close();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible(), 1000);
        qInfo("closed after %lld ms", static_cast<long long>(clock.elapsed()));
        QVERIFY(!form_->PassRunner1->IsRunning());
        QCOMPARE(FilesIn(dir_.path()), QStringList{"list.txt"});
    }

    // The bar follows the pass: its value rises step by step and never falls, and it ends full.
    void barRisesAndNeverFalls() {
        form_->PassRunner1->SetPass(SlowPass());
        QList<int> values;
        connect(form_->ProgressBar1, &QProgressBar::valueChanged, this,
                [&values](int value) { values << value; });
        ChooseInDialog(input_);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(WaitForPassEnd(form_));

        QVERIFY2(values.size() >= 10, qPrintable(QString::number(values.size())));
        for (qsizetype i = 1; i < values.size(); ++i)
            QVERIFY2(values[i] >= values[i - 1], qPrintable(QString("step %1").arg(i)));
        QCOMPARE(form_->ProgressBar1->maximum(), dedup::PassMeter::kProgressSteps);
        QCOMPARE(form_->ProgressBar1->value(), dedup::PassMeter::kProgressSteps);
    }

    // Two passes in a row with the keyboard alone: Ctrl+O, the path typed until the
    // dialog's completion list shows, Return; then Ctrl+O again. Accepting the dialog while
    // that list shows is what once left the window deaf to keys.
    void keyboardAloneTwoPassesInARow() {
        if (!OnX11()) QSKIP("keyboard focus and activation need a real X server");
        for (int pass = 1; pass <= 2; ++pass) {
            // The dialog runs its own event loop: answer it from there.
            bool typed = false, listShown = false;
            WhenModal<QFileDialog>([&](QFileDialog* dialog) {
                // On a busy machine the list now and then fails to show; a user would
                // select the name and type it again.
                const auto listShows = [] { return QApplication::activePopupWidget(); };
                for (int attempt = 0; !listShown && attempt < 3; ++attempt) {
                    typed = QTest::qWaitForWindowActive(dialog) &&
                            PressKeys("ctrl+a", QKeySequence::SelectAll) && TypeText(input_);
                    listShown = typed && QTest::qWaitFor(listShows, 5000);
                }
                if (!listShown) qWarning("typed: %s", qPrintable(NameField(dialog)->text()));
                QVERIFY(PressKeys("Return", QKeySequence(Qt::Key_Return)));
            });
            QVERIFY(PressKeys("ctrl+o", QKeySequence(Qt::CTRL | Qt::Key_O)));
            QTRY_VERIFY2(typed, qPrintable(QString("pass %1: no dialog to type into").arg(pass)));
            QVERIFY2(listShown, qPrintable(QString("pass %1: no completion list").arg(pass)));
            QTRY_VERIFY(QFile::exists(output_));
            QVERIFY(WaitForPassEnd(form_));
            QCOMPARE(ReadAll(output_).count('\n'), 20000);
            QVERIFY(QFile::remove(output_));
            QTRY_COMPARE(QApplication::focusWidget(), form_->Button1);
        }
    }

    // After a big pass the window's memory returns to within 20 MiB of its idle level.
    void idleMemoryReturnsAfterAPass() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer keeps freed memory in quarantine");
#endif
        ChooseInDialog(input_);  // a first pass loads what every pass needs
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(WaitForPassEnd(form_));
        const double idle = ResidentMiB();

        form_->PassRunner1->SetPass(HeapChurningPass());
        ChooseInDialog(input_);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(WaitForPassEnd(form_));
        QCOMPARE(ReadAll(output_).count('\n'), 20000);
        const double after = ResidentMiB();
        qInfo("idle %.1f MiB, after the pass %.1f MiB", idle, after);
        QVERIFY2(after - idle <= 20, qPrintable(QString("%1 -> %2 MiB").arg(idle).arg(after)));
    }

private:
    TForm1* form_ = nullptr;
    QTemporaryDir dir_;
    QString input_, output_;
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    // The window in Russian, whatever the machine's language: the captions asserted here.
    SetWindowLanguage(shell::Language::Russian);
    const TemporarySettings settings;
    TForm1PassTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tform1_pass_test.moc"
