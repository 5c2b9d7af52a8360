// The window given files rather than asked for one: named on the command line at start-up,
// dropped on the window (one or several), run one after the other with one bar and one
// error box; a drop refused while a pass runs; Escape in the middle of several files.
// Drops are synthetic drag events sent to the window and, on a real X server, real drags
// from a second X client with the mouse moved through the server (xdotool); on Qt's xcb
// platform keys go through the X server too.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "dedup/pass_meter.h"
#include "pass_runner.h"
#include "result_line.h"
#include "unit1.h"
#include "window_language.h"
#include "window_test_support.h"

namespace {

constexpr int kSteps = dedup::PassMeter::kProgressSteps;

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A drag of these local files (or of any addresses) as a file manager offers it.
std::unique_ptr<QMimeData> Drag(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << (path.contains("://") ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// Sends a drag's entering, a move over the window and its drop, as the platform does;
// tells whether the window took each. The drop is sent only when asked.
struct DragAnswers {
    bool enterAccepted = false, moveAccepted = false, dropAccepted = false;
};
DragAnswers DragOnto(TForm1* form, const QMimeData* data, bool drop) {
    DragAnswers answers;
    const QPoint at(88, 40);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &enter);
    answers.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &move);
    answers.moveAccepted = move.isAccepted();
    if (drop) {
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form, &dropped);
        answers.dropAccepted = dropped.isAccepted();
    }
    return answers;
}

}  // namespace

class TForm1FilesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        form_ = new TForm1();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_));
    }
    void cleanup() {
        delete form_;
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
    }

    // Start-up with two files named on the command line, one of them relative: each gets
    // its output, the bar ends full, the controls come back, no box.
    void startUpWithTwoFiles() {
        QVERIFY(WriteAll(dir_.filePath("a.txt"), "pear\napple\npear\n"));
        QVERIFY(WriteAll(dir_.filePath("b.txt"), "Fig\nfig\nfig\n"));
        const QString here = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        QByteArray name = "nembrel", a = "./a.txt", b = Native(dir_.filePath("b.txt")).c_str();
        char* argv[] = {name.data(), a.data(), b.data()};
        const std::vector<std::string> files = InputFilesFromArguments(3, argv);
        QVERIFY(QDir::setCurrent(here));
        QCOMPARE(files, (std::vector<std::string>{Native(dir_.filePath("a.txt")),
                                                  Native(dir_.filePath("b.txt"))}));

        BoxWatch boxes;
        QVERIFY(form_->RunFiles(files));
        QVERIFY(!form_->Button1->isEnabled());
        QVERIFY(WaitForPassEnd(form_));
        QCOMPARE(ReadAll(dir_.filePath("a_out.txt")), QByteArray("apple\npear\n"));
        QCOMPARE(ReadAll(dir_.filePath("b_out.txt")), QByteArray("Fig\nfig\n"));
        QCOMPARE(form_->ProgressBar1->maximum(), kSteps);
        QCOMPARE(form_->ProgressBar1->value(), kSteps);
        QVERIFY(form_->Button1->isEnabled());
        QVERIFY(form_->CheckBox1->isEnabled());
        QVERIFY(form_->N2->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), form_->Button1);
        QTest::qWait(100);
        QCOMPARE(boxes.texts, QStringList());
    }

    // One good file and one missing: the good one written, one box naming the missing one,
    // exactly the box a missing file chosen in the dialog shows.
    void startUpWithAGoodAndAMissingFile() {
        QVERIFY(WriteAll(dir_.filePath("good.txt"), "b\na\nb\n"));
        const QString missing = dir_.filePath("missing.txt");
        BoxWatch boxes;
        QVERIFY(form_->RunFiles({Native(dir_.filePath("good.txt")), Native(missing)}));
        QVERIFY(WaitForPassEnd(form_));
        QCOMPARE(ReadAll(dir_.filePath("good_out.txt")), QByteArray("a\nb\n"));
        QTRY_COMPARE(boxes.texts,
                     QStringList{"Cannot open file " + missing + ": No such file or directory."});
        QCOMPARE(boxes.caption, QString("Nembrel"));
        QCOMPARE(boxes.icon, QMessageBox::Critical);
        QTest::qWait(200);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(!QFile::exists(dir_.filePath("missing_out.txt")));
    }

    // Several files dropped run with the check box as it stands (ticked: repeated lines go
    // with their original); the bar ends full.
    void dropOfSeveralFilesRunsEachWithTheCheckBox() {
        QVERIFY(WriteAll(dir_.filePath("a.txt"), "x\ny\nx\n"));
        QVERIFY(WriteAll(dir_.filePath("b.txt"), "p\nq\nq\n"));
        QVERIFY(WriteAll(dir_.filePath("c.txt"), ""));
        form_->CheckBox1->setChecked(true);
        BoxWatch boxes;
        const auto data =
            Drag({dir_.filePath("a.txt"), dir_.filePath("b.txt"), dir_.filePath("c.txt")});
        const DragAnswers answers = DragOnto(form_, data.get(), true);
        QVERIFY(answers.enterAccepted);
        QVERIFY(answers.moveAccepted);
        QVERIFY(answers.dropAccepted);
        QVERIFY(WaitForPassEnd(form_));
        QCOMPARE(ReadAll(dir_.filePath("a_out.txt")), QByteArray("y\n"));
        QCOMPARE(ReadAll(dir_.filePath("b_out.txt")), QByteArray("p\n"));
        QCOMPARE(ReadAll(dir_.filePath("c_out.txt")), QByteArray(""));
        QCOMPARE(form_->ProgressBar1->value(), kSteps);
        QVERIFY(form_->CheckBox1->isChecked());
        QTest::qWait(100);
        QCOMPARE(boxes.texts, QStringList());
    }

    // A folder and a missing file among the dropped ones: the others are written, one box
    // lists both failures, each with its message (the line over them in the window's
    // Russian), and the result line counts the files written and failed.
    void dropWithFailuresShowsOneBoxListingThem() {
        QVERIFY(WriteAll(dir_.filePath("a.txt"), "b\na\n"));
        QVERIFY(QDir(dir_.path()).mkdir("folder"));
        const QString folder = dir_.filePath("folder"), missing = dir_.filePath("missing.txt");
        BoxWatch boxes;
        const auto data = Drag({folder, dir_.filePath("a.txt"), missing});
        QVERIFY(DragOnto(form_, data.get(), true).dropAccepted);
        QVERIFY(WaitForPassEnd(form_));
        QCOMPARE(ReadAll(dir_.filePath("a_out.txt")), QByteArray("a\nb\n"));
        QTRY_COMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.texts.front(), QString::fromUtf8("Не записаны файлы (2):\n\n") + folder +
                                          "\nCannot open file " + folder + ": Is a directory.\n\n" +
                                          missing + "\nCannot open file " + missing +
                                          ": No such file or directory.");
        QCOMPARE(form_->ResultLine1->text(),
                 QString::fromUtf8("Готово: записано файлов 1, с ошибкой 2"));
        QCOMPARE(FilesIn(dir_.path()), (QStringList{"a.txt", "a_out.txt"}));
        QCOMPARE(FilesIn(folder), QStringList());
    }

    // What the window does not take: a drag is refused (not accepted, so the cursor says
    // it cannot drop) while a pass runs, and when it carries anything but local files.
    void dragsRefused_data() {
        QTest::addColumn<bool>("duringAPass");
        QTest::addColumn<QStringList>("dragged");
        QTest::newRow("during a pass") << true << QStringList{"b.txt"};
        QTest::newRow("a web address") << false << QStringList{"https://example.org/a.txt"};
        QTest::newRow("a file and a web address")
            << false << QStringList{"b.txt", "https://example.org/a.txt"};
    }
    void dragsRefused() {
        QFETCH(bool, duringAPass);
        QFETCH(QStringList, dragged);
        QVERIFY(WriteAll(dir_.filePath("a.txt"), DistinctLines(20000)));
        QVERIFY(WriteAll(dir_.filePath("b.txt"), "b\n"));
        QStringList paths;
        for (const QString& name : dragged)
            paths << (name.contains("://") ? name : dir_.filePath(name));
        HeldPass held;
        form_->PassRunner1->SetPass(held.Pass());
        if (duringAPass) {
            QVERIFY(form_->RunFiles({Native(dir_.filePath("a.txt"))}));
            QTRY_VERIFY(held.Held());
        }
        const auto data = Drag(paths);
        const DragAnswers answers = DragOnto(form_, data.get(), true);
        QVERIFY(!answers.enterAccepted);
        QVERIFY(!answers.moveAccepted);
        QVERIFY(!answers.dropAccepted);
        if (duringAPass) {
            form_->PassRunner1->RequestStop();
            QVERIFY(WaitForPassEnd(form_));
        }
        QCOMPARE(FilesIn(dir_.path()), (QStringList{"a.txt", "b.txt"}));
    }

    // Escape in the middle of three files: the first stays written, the one being written
    // leaves its earlier output as it was, the third is not started; no box; the bar is
    // empty and the result line says how far the batch got; the controls come back.
    void escapeStopsABatch() {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            QVERIFY(WriteAll(dir_.filePath(name), DistinctLines(20000)));
        QVERIFY(WriteAll(dir_.filePath("b_out.txt"), "earlier\r\n"));
        HeldPass held;
        const PassRunner::Pass holdOnB = held.Pass();
        form_->PassRunner1->SetPass(
            [holdOnB](const std::string& path, dedup::DedupMode mode, dedup::Progress& sink) {
                if (path.ends_with("b.txt")) return holdOnB(path, mode, sink);
                return dedup::RunDedupPass(path, mode, sink);
            });
        BoxWatch boxes;
        QVERIFY(form_->RunFiles({Native(dir_.filePath("a.txt")), Native(dir_.filePath("b.txt")),
                                 Native(dir_.filePath("c.txt"))}));
        QTRY_VERIFY(held.Held());
        QVERIFY(QTest::qWaitForWindowActive(form_));
        QTRY_COMPARE(QGuiApplication::focusWindow(), form_->windowHandle());
        QVERIFY(PressKeys("Escape", QKeySequence(Qt::Key_Escape)));
        QVERIFY(WaitForPassEnd(form_));

        QCOMPARE(ReadAll(dir_.filePath("a_out.txt")).count('\n'), 20000);
        QCOMPARE(ReadAll(dir_.filePath("b_out.txt")), QByteArray("earlier\r\n"));
        QCOMPARE(FilesIn(dir_.path()),
                 (QStringList{"a.txt", "a_out.txt", "b.txt", "b_out.txt", "c.txt"}));
        QCOMPARE(form_->ProgressBar1->maximum(), kSteps);
        QCOMPARE(form_->ProgressBar1->value(), 0);
        QVERIFY(form_->ResultLine1->isVisible());
        QCOMPARE(form_->ResultLine1->text(),
                 QString::fromUtf8("Остановлено: записано файлов 1, с ошибкой 0"));
        QVERIFY(form_->Button1->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), form_->Button1);
        QTest::qWait(100);
        QCOMPARE(boxes.texts, QStringList());
    }

    // On a real X server, files dragged from another program (a second X client, the mouse
    // moved through the server) are taken and done; while a pass runs the same drag is
    // refused, and the program it came from is told so.
    void realDragFromAnotherProgram_data() {
        QTest::addColumn<bool>("duringAPass");
        QTest::newRow("window idle") << false;
        QTest::newRow("during a pass") << true;
    }
    void realDragFromAnotherProgram() {
        if (!OnX11()) QSKIP("a drag between programs needs a real X server");
        QFETCH(bool, duringAPass);
        const QString a = dir_.filePath("a.txt"), b = dir_.filePath("b.txt");
        QVERIFY(WriteAll(a, "b\na\nb\n"));
        QVERIFY(WriteAll(b, "y\nx\n"));
        HeldPass held;
        if (duringAPass) {
            QVERIFY(WriteAll(dir_.filePath("held.txt"), DistinctLines(20000)));
            form_->PassRunner1->SetPass(held.Pass());
            QVERIFY(form_->RunFiles({Native(dir_.filePath("held.txt"))}));
            QTRY_VERIFY(held.Held());
        }

        QProcess source;
        source.start(NEMBREL_DRAG_SOURCE, {a, b});
        QVERIFY(QTest::qWaitFor([&] { return source.canReadLine(); }, 10000));
        const QStringList ready = QString(source.readLine()).trimmed().split(' ');
        QCOMPARE(ready.value(0), QString("ready"));
        const QPoint from(ready.value(1).toInt(), ready.value(2).toInt());
        const QPoint to = form_->mapToGlobal(form_->rect().center());
        // Pressed on the source, moved in steps onto the window, released there.
        QStringList mouse = {"mousemove",
                             QString::number(from.x()),
                             QString::number(from.y()),
                             "sleep",
                             "0.2",
                             "mousedown",
                             "1"};
        for (int step = 1; step <= 20; ++step) {
            const QPoint at = from + (to - from) * step / 20;
            mouse << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep"
                  << "0.05";
        }
        mouse << "sleep"
              << "0.3"
              << "mouseup"
              << "1";
        QProcess xdotool;
        xdotool.start("xdotool", mouse);
        QVERIFY(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return source.canReadLine(); }, 10000));
        const QString answer = QString(source.readLine()).trimmed();

        if (duringAPass) {
            QCOMPARE(answer, QString("dropped 0"));
            form_->PassRunner1->RequestStop();
            QVERIFY(WaitForPassEnd(form_));
            QCOMPARE(FilesIn(dir_.path()), (QStringList{"a.txt", "b.txt", "held.txt"}));
        } else {
            QCOMPARE(answer, QString("dropped 1"));
            // The source may hear of the drop before the window has served it.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir_.filePath("b_out.txt")), 10000);
            QVERIFY(WaitForPassEnd(form_));
            QCOMPARE(ReadAll(dir_.filePath("a_out.txt")), QByteArray("a\nb\n"));
            QCOMPARE(ReadAll(dir_.filePath("b_out.txt")), QByteArray("x\ny\n"));
        }
        source.kill();
        source.waitForFinished();
    }

private:
    // A list of distinct words, enough for the pass to take many steps.
    static QByteArray DistinctLines(int count) {
        QByteArray lines;
        for (int i = count; i > 0; --i) lines += "line " + QByteArray::number(i) + "\n";
        return lines;
    }

    TForm1* form_ = nullptr;
    QTemporaryDir dir_;
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    // The window in Russian, whatever the machine's language: the captions asserted here.
    SetWindowLanguage(shell::Language::Russian);
    const TemporarySettings settings;
    TForm1FilesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tform1_files_test.moc"
