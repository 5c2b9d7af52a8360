// What the window says once a pass has ended, driven with real files and the core's pass: the
// result line in the bar's place (finished, stopped, failed, a batch; where a text was cut),
// its tooltip, the rules in force on the bar's tooltip, "Open the output's folder", and every
// caption in Russian and in English, Qt's own dialogs included.

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "application.h"
#include "pass_runner.h"
#include "result_line.h"
#include "unit1.h"
#include "window_language.h"
#include "window_test_support.h"

// Table-driven Qt tests start passes over small files in a temporary directory and compare the
// window's texts, geometry and item states with literal expectations. Data rows carry the language
// and the expected strings. A test passes the language to OpenWindow(), starts work with
// RunFiles(), and waits for WaitForPassEnd() before it reads the result. Where the state during a
// pass matters, a HeldPass keeps the pass busy until RequestStop(). The window and the directory
// are members shared by the tests, so cleanup() has to clear both between rows.
Q_DECLARE_METATYPE(shell::Language)

namespace {

constexpr auto kRussian = shell::Language::Russian;
constexpr auto kEnglish = shell::Language::English;

// RunFiles() takes std::string paths, so the QString is first converted to the byte encoding Qt
// uses for file names on this system.
std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

// QtTest pairs a slot named x_data with x and calls x once per row, with init() and cleanup()
// around each call. QFETCH looks a column up by name and type, so a renamed or retyped column must
// change in both slots.
class TForm1ResultTest : public QObject {
    Q_OBJECT

private slots:
    // Only the directory is checked here. The window is left to the test, because its language
    // comes from the data row, which is fetched inside the test.
    void init() { QVERIFY(dir_.isValid()); }
    // The directory outlives the single test, so the files are deleted one by one. A leftover
    // a_out.txt or gone.txt would change what the next row sees. The window goes first, before its
    // language and its files change.
    void cleanup() {
        form_.reset();
        SetWindowLanguage(kEnglish);
        for (const QString& name : FilesIn(dir_.path())) QFile::remove(dir_.filePath(name));
    }

    // After each pass the result line takes the bar's place and stays until the next; its
    // tooltip holds the full paths and the rules in force; the folder item is enabled when
    // a file was written. Files: "a.txt" and "b.txt" hold lines, "cut.txt" a NUL, "gone.txt"
    // is missing; "held" stops the pass mid-way on a.txt.
    void resultOfAPass_data() {
        // The language can be a column type only because Q_DECLARE_METATYPE registers it with Qt's
        // meta-type system.
        QTest::addColumn<shell::Language>("language");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("details");  // %1 stands for the folder
        QTest::addColumn<QString>("opened");   // what the folder item shows; empty: disabled
        QTest::addColumn<int>("boxes");

        // a.txt holds pear, Apple, pear, fig: four lines read, three distinct. With no rule on,
        // one copy of each is written, hence 4, 3, 3.
        QTest::newRow("finished, en")
            << kEnglish << QStringList{"a.txt"}
            << "Done: a_out.txt \u2014 read 4, distinct 3, written 3"
            << "Done\n%1/a_out.txt: read 4, distinct 3, written 3\nRules: none"
            << "a_out.txt" << 0;
        QTest::newRow("finished, ru")
            << kRussian << QStringList{"a.txt"}
            << "Готово: a_out.txt \u2014 прочитано 4, различных 3, записано 3"
            << "Готово\n%1/a_out.txt: прочитано 4, различных 3, записано 3\nПравила: нет"
            << "a_out.txt" << 0;
        // cut.txt is the nine bytes x, newline, y, NUL, "tail", newline. The NUL is at byte 3
        // counted from zero, which leaves 9 - 4 = 5 bytes unread. The lines before it are x and y,
        // so read, distinct and written are all 2.
        QTest::newRow("text cut at a NUL, en")
            << kEnglish << QStringList{"cut.txt"}
            << "Done, text cut at a NUL: cut_out.txt \u2014 read 2, distinct 2, written 2"
            << "Done, text cut at a NUL\n%1/cut_out.txt: read 2, distinct 2, written 2\n"
               "The text of %1/cut.txt cut at a NUL at byte 3, bytes after it not read: 5\n"
               "Rules: none"
            << "cut_out.txt" << 0;
        // The input name "held" is no file: the test swaps it for a.txt and installs a pass that
        // waits to be stopped. The short line says nothing was written, while the tooltip gives
        // both counts.
        QTest::newRow("stopped, en")
            << kEnglish << QStringList{"held"} << "Stopped: nothing written"
            << "Stopped: files written 0, failed 0\nRules: none"
            << "" << 0;
        QTest::newRow("stopped, ru")
            << kRussian << QStringList{"held"} << "Остановлено: ничего не записано"
            << "Остановлено: записано файлов 0, с ошибкой 0\nПравила: нет"
            << "" << 0;
        // The core's message stays in English in both languages; only the words around it are
        // translated. One failed file brings up one message box.
        QTest::newRow("failed, en")
            << kEnglish << QStringList{"gone.txt"} << "Failed: gone.txt"
            << "Failed\nCannot open file %1/gone.txt: No such file or directory.\nRules: none"
            << "" << 1;
        QTest::newRow("failed, ru")
            << kRussian << QStringList{"gone.txt"} << "Ошибка: gone.txt"
            << "Ошибка\nCannot open file %1/gone.txt: No such file or directory.\nПравила: нет"
            << "" << 1;
        // A failure in the middle does not end the batch: b.txt is still processed after gone.txt.
        // The tooltip lists the written files first and the failures after them, not in input
        // order, and the folder item shows the last file written, b_out.txt.
        QTest::newRow("batch, en")
            << kEnglish << QStringList{"a.txt", "gone.txt", "b.txt"}
            << "Done: files written 2, failed 1"
            << "Done: files written 2, failed 1\n%1/a_out.txt: read 4, distinct 3, written 3\n"
               "%1/b_out.txt: read 1, distinct 1, written 1\n"
               "Cannot open file %1/gone.txt: No such file or directory.\nRules: none"
            << "b_out.txt" << 1;
        QTest::newRow("batch, ru")
            << kRussian << QStringList{"a.txt", "gone.txt", "b.txt"}
            << "Готово: записано файлов 2, с ошибкой 1"
            << "Готово: записано файлов 2, с ошибкой 1\n"
               "%1/a_out.txt: прочитано 4, различных 3, записано 3\n"
               "%1/b_out.txt: прочитано 1, различных 1, записано 1\n"
               "Cannot open file %1/gone.txt: No such file or directory.\nПравила: нет"
            << "b_out.txt" << 1;
    }
    void resultOfAPass() {
        QFETCH(shell::Language, language);
        QFETCH(QStringList, inputs);
        QFETCH(QString, line);
        QFETCH(QString, details);
        QFETCH(QString, opened);
        QFETCH(int, boxes);
        QVERIFY(WriteAll(dir_.filePath("a.txt"), "pear\nApple\npear\nfig\n"));
        QVERIFY(WriteAll(dir_.filePath("b.txt"), "one\n"));
        // The explicit length 9 is needed because building a QByteArray from a plain C string
        // would stop at the NUL and lose the tail.
        QVERIFY(WriteAll(dir_.filePath("cut.txt"), QByteArray("x\ny\0tail\n", 9)));
        OpenWindow(language);
        QStringList shown;
        // Replacing ShowFile records the path that the folder item hands over, so the test can
        // compare it.
        form_->ShowFile = [&shown](const QString& path) { shown << path; };
        // Before any pass there is no output to show, so the item starts disabled.
        QVERIFY(!form_->N12->isEnabled());

        HeldPass held;
        std::vector<std::string> paths;
        for (const QString& input : inputs) {
            if (input == "held") {
                // The pass has to be set before RunFiles() starts it. Rows without "held" keep the
                // window's own pass.
                form_->PassRunner1->SetPass(held.Pass());
                paths.push_back(Native(dir_.filePath("a.txt")));
            } else {
                paths.push_back(Native(dir_.filePath(input)));
            }
        }
        // The watch is in place before the pass starts, so that a failure box is caught whenever
        // it appears.
        BoxWatch watch;
        // The checks that follow run without waiting, so they see the state RunFiles() leaves: bar
        // shown, result line hidden, folder item disabled.
        QVERIFY(form_->RunFiles(paths));
        QVERIFY(form_->ProgressBar1->isVisible());
        QVERIFY(!form_->ResultLine1->isVisible());
        QVERIFY(!form_->N12->isEnabled());
        if (inputs.contains("held")) {
            // Waiting for Held() makes sure the stop reaches a pass that is already under way, not
            // one still starting.
            QTRY_VERIFY(held.Held());
            form_->PassRunner1->RequestStop();
        }
        QVERIFY(WaitForPassEnd(form_.get()));

        QVERIFY(form_->ResultLine1->isVisible());
        QVERIFY(!form_->ProgressBar1->isVisible());
        // The line ends at 56 + 17 = 73, which matches the window height checked below: the menu
        // bar's height plus 73. The width of 177 is the window's full width, so showing the line
        // must not resize the window.
        QCOMPARE(form_->ResultLine1->geometry(), QRect(0, 56, 177, 17));
        QCOMPARE(form_->ResultLine1->text(), line);
        // QString::arg() replaces every %1 at once, so a row may name the folder several times.
        QCOMPARE(form_->ResultLine1->toolTip(), details.arg(dir_.path()));
        QCOMPARE(form_->size(), QSize(177, form_->menuBar()->height() + 73));
        // The count is retried because the box may arrive after the pass has been seen to end. It
        // counts boxes, not failures.
        QTRY_COMPARE(watch.texts.size(), boxes);
        if (inputs.contains("held"))
            QCOMPARE(form_->ProgressBar1->value(), form_->ProgressBar1->minimum());

        QCOMPARE(form_->N12->isEnabled(), !opened.isEmpty());
        // In rows with an empty "opened" the item is disabled, and triggering it must leave the
        // list of shown paths empty.
        form_->N12->trigger();
        QCOMPARE(shown, opened.isEmpty() ? QStringList() : QStringList{dir_.filePath(opened)});

        // The next pass takes the line away until it ends.
        HeldPass next;
        // A second held pass replaces the first one, or the window's own, so the state during the
        // pass can be read before it ends.
        form_->PassRunner1->SetPass(next.Pass());
        QVERIFY(form_->RunFiles({Native(dir_.filePath("b.txt"))}));
        QVERIFY(!form_->ResultLine1->isVisible());
        QVERIFY(form_->ProgressBar1->isVisible());
        QVERIFY(!form_->N12->isEnabled());
        QTRY_VERIFY(next.Held());
        form_->PassRunner1->RequestStop();
        QVERIFY(WaitForPassEnd(form_.get()));
    }

    // Several failures: the box's line over them in the window's language, the core's
    // messages English.
    void severalFailuresBox_data() {
        QTest::addColumn<shell::Language>("language");
        QTest::addColumn<QString>("lead");
        QTest::newRow("ru") << kRussian << "Не записаны файлы (2):";
        QTest::newRow("en") << kEnglish << "2 files were not written:";
    }
    void severalFailuresBox() {
        QFETCH(shell::Language, language);
        QFETCH(QString, lead);
        OpenWindow(language);
        BoxWatch watch;
        // Neither file is ever created, so both fail, and the two failures have to share a single
        // box.
        QVERIFY(form_->RunFiles({Native(dir_.filePath("x.txt")), Native(dir_.filePath("y.txt"))}));
        QVERIFY(WaitForPassEnd(form_.get()));
        QTRY_COMPARE(watch.texts.size(), 1);
        const QString x = dir_.filePath("x.txt"), y = dir_.filePath("y.txt");
        // The expected text is the lead, a blank line, then for each file its path and the core's
        // message, with a blank line between files in input order.
        QCOMPARE(watch.texts.front(), lead + "\n\n" + x + "\nCannot open file " + x +
                                          ": No such file or directory.\n\n" + y +
                                          "\nCannot open file " + y +
                                          ": No such file or directory.");
    }

    // The "Open the output's folder" key, and the item's place: after Open.
    void folderItemFromTheKey() {
        QVERIFY(WriteAll(dir_.filePath("a.txt"), "x\n"));
        OpenWindow(kEnglish);
        QStringList shown;
        form_->ShowFile = [&shown](const QString& path) { shown << path; };
        // Index 1 counts from zero: exactly one action stands before this one in the menu.
        QCOMPARE(form_->N1->actions().indexOf(form_->N12), 1);
        // The key can only work once the item is enabled, and that takes a pass that wrote a file.
        QVERIFY(form_->RunFiles({Native(dir_.filePath("a.txt"))}));
        QVERIFY(WaitForPassEnd(form_.get()));
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // Keys go to the focus window, which may follow the activation late, so the test waits for
        // it before pressing.
        QTRY_COMPARE(QGuiApplication::focusWindow(), form_->windowHandle());
        QVERIFY(PressKeys("ctrl+shift+o", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)));
        QTRY_COMPARE(shown, QStringList{dir_.filePath("a_out.txt")});
    }

    // The rules in force are on the bar's tooltip while idle, follow the menu, and while a
    // pass runs name the rules it started with.
    void rulesInForce_data() {
        QTest::addColumn<shell::Language>("language");
        QTest::addColumn<QString>("none");
        QTest::addColumn<QString>("orderAndCase");
        QTest::addColumn<QString>("order");
        QTest::newRow("en") << kEnglish << "Rules: none"
                            << "Rules: Keep line order, Ignore case"
                            << "Rules: Keep line order";
        QTest::newRow("ru") << kRussian << "Правила: нет"
                            << "Правила: Сохранять порядок строк, Без учёта регистра"
                            << "Правила: Сохранять порядок строк";
    }
    void rulesInForce() {
        QFETCH(shell::Language, language);
        QFETCH(QString, none);
        QFETCH(QString, orderAndCase);
        QFETCH(QString, order);
        QVERIFY(WriteAll(dir_.filePath("a.txt"), "x\n"));
        OpenWindow(language);
        // A new window has no rule on. The test relies on this, as its triggers toggle the items
        // and do not set them.
        QCOMPARE(form_->ProgressBar1->toolTip(), none);
        // Item 0 toggles "Keep line order" and item 1 "Ignore case". The tooltip joins the active
        // names with a comma.
        form_->RuleItems[0]->trigger();
        form_->RuleItems[1]->trigger();
        QCOMPARE(form_->ProgressBar1->toolTip(), orderAndCase);

        HeldPass held;
        form_->PassRunner1->SetPass(held.Pass());
        QVERIFY(form_->RunFiles({Native(dir_.filePath("a.txt"))}));
        QTRY_VERIFY(held.Held());
        // The toggle during the pass switches "Ignore case" off, but the tooltip must keep both
        // names until the pass ends, and then show the order rule alone.
        form_->RuleItems[1]->trigger();  // for the next pass
        QCOMPARE(form_->ProgressBar1->toolTip(), orderAndCase);
        form_->PassRunner1->RequestStop();
        QVERIFY(WaitForPassEnd(form_.get()));
        QCOMPARE(form_->ProgressBar1->toolTip(), order);
        // The last line of the result's tooltip names the rules now in force, not those the pass
        // ran with: this pass started with both, yet only the order rule is listed. Toggling item
        // 0 afterwards changes that line again without a new pass.
        QVERIFY(form_->ResultLine1->toolTip().endsWith("\n" + order));
        form_->RuleItems[0]->trigger();
        QVERIFY(form_->ResultLine1->toolTip().endsWith("\n" + none));
    }

    // Every caption, menu item and title of the window in each language; the Russian ones
    // are those the window has always had.
    void captions_data() {
        QTest::addColumn<shell::Language>("language");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("expected");
        // One call adds two rows, such as "N2, ru" and "N2, en", so a caption cannot be listed in
        // one language only.
        const auto both = [](const char* object, const char* russian, const char* english) {
            QTest::addRow("%s, ru", object) << kRussian << object << QString::fromUtf8(russian);
            QTest::addRow("%s, en", object) << kEnglish << object << QString::fromUtf8(english);
        };
        both("Button1", "Start", "Start");
        both("CheckBox1", "Удалить повтор с оригиналом", "Drop repeated lines with their original");
        both("N1", "&Файл", "&File");
        both("N2", "&Открыть", "&Open…");
        both("N12", "Открыть &папку результата", "Open the output's &folder");
        both("N4", "&Выход", "E&xit");
        both("N5", "&Справка", "&Help");
        both("N6", "О программе", "About");
        both("N8", "Сохранять порядок строк", "Keep line order");
        both("N9", "Без учёта регистра", "Ignore case");
        both("N10", "Без учёта пробелов", "Ignore spacing");
        both("N11", "Первая строка — заголовок", "First line is a header");
        both("N13", "Исключить строки из списка…", "Except the lines of a list…");
        both("OpenDialog1", "Открыть", "Open");
        both("ExceptDialog1", "Исключить строки из списка", "Except the lines of a list");
    }
    void captions() {
        QFETCH(shell::Language, language);
        QFETCH(QString, object);
        QFETCH(QString, expected);
        OpenWindow(language);
        // The lookup goes by objectName through all descendants, so the names in the table must
        // match those set on the window's objects.
        QObject* found = form_->findChild<QObject*>(object);
        QVERIFY(found != nullptr);
        // Buttons and actions have a "text" property. Menus and file dialogs do not, so the read
        // gives an empty string and the casts below take the title instead.
        QString text = found->property("text").toString();
        if (const auto* menu = qobject_cast<QMenu*>(found)) text = menu->title();
        if (const auto* dialog = qobject_cast<QFileDialog*>(found)) text = dialog->windowTitle();
        QCOMPARE(text, expected);
    }

    // The About box, and Qt's own texts: the file dialog's labels and the box's button.
    void dialogs_data() {
        QTest::addColumn<shell::Language>("language");
        QTest::addColumn<QString>("aboutTitle");
        QTest::addColumn<QString>("aboutText");
        QTest::addColumn<QString>("fileNameLabel");
        // The version macro is joined to its neighbours at compile time, so it has to be a string
        // literal.
        QTest::newRow("ru") << kRussian << "О программе"
                            << "Nembrel " NEMBREL_VERSION
                               "\nУдаление повторяющихся строк.\n"
                               "By the Nembrel team."
                            << "&Имя файла:";
        QTest::newRow("en") << kEnglish << "About"
                            << "Nembrel " NEMBREL_VERSION
                               "\nRemoves repeated lines.\n"
                               "By the Nembrel team."
                            << "File &name:";
    }
    void dialogs() {
        QFETCH(shell::Language, language);
        QFETCH(QString, aboutTitle);
        QFETCH(QString, aboutText);
        QFETCH(QString, fileNameLabel);
        OpenWindow(language);
        QString title, text;
        // The handler is set up before the trigger because the box runs its own event loop:
        // trigger() returns only once the handler has closed the box. That is why the texts can be
        // compared right after it without waiting.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        });
        form_->N6->trigger();
        QCOMPARE(title, aboutTitle);
        QCOMPARE(text, aboutText);

        QString label;
        WhenModal<QFileDialog>([&label](QFileDialog* dialog) {
            // If the label is not found, the string stays empty and the comparison below fails.
            // Rejecting the dialog means no file is chosen.
            if (auto* name = dialog->findChild<QLabel*>("fileNameLabel")) label = name->text();
            dialog->reject();
        });
        form_->Button1Click();
        QCOMPARE(label, fileNameLabel);
    }

    // The language of a window made by the program follows the user's UI language: run by
    // the language tests with NEMBREL_TEST_LANGUAGE (ru or en) and the environment to match.
    void languageFollowsTheUser() {
        // The variable being unset or empty means an ordinary run, where the machine's language is
        // unknown and there is nothing to compare with.
        const QByteArray expected = qgetenv("NEMBREL_TEST_LANGUAGE");
        if (expected.isEmpty()) QSKIP("run by the language tests alone");
        // main() set the language from the environment before any test changed it.
        QCOMPARE(QString(startLanguage_ == kRussian ? "ru" : "en"), QString(expected));
        // The remembered language is passed in because cleanup() of earlier tests has already
        // switched the current one to English.
        OpenWindow(startLanguage_);
        QCOMPARE(form_->N1->title(), QString(expected == "ru" ? "&Файл" : "&File"));
    }

public:
    // Public so that main() can fill it in before the tests run; the English default is
    // overwritten there.
    shell::Language startLanguage_ = kEnglish;

private:
    // The language is set before the window is built, so its captions are created in that
    // language. Waiting for activation lets the key and focus checks start from an active window.
    void OpenWindow(shell::Language language) {
        SetWindowLanguage(language);
        form_ = std::make_unique<TForm1>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    // Empty between tests: OpenWindow() fills it and cleanup() resets it, so two test windows
    // never exist side by side.
    std::unique_ptr<TForm1> form_;
    QTemporaryDir dir_;
};

// The application object comes before any window, and the temporary settings stay alive until
// qExec() returns. WindowLanguage() must be read before qExec(), since the tests change the
// language.
int main(int argc, char** argv) {
    TApplication application(argc, argv);
    const TemporarySettings settings;
    TForm1ResultTest test;
    test.startLanguage_ = WindowLanguage();
    return QTest::qExec(&test, argc, argv);
}

#include "tform1_result_test.moc"
