// The rule items of the "Файл" menu, driven as a user would: where they stand, that they
// are kept in the settings store from one window to the next, that a pass runs with the
// rules they show when it starts, and what each does to the written output with the core's
// own pass; the stop-list item last, which asks for a list, keeps it and hands it to every
// pass until it is forgotten. Every test starts from an empty settings store of its own.

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "application.h"
#include "pass_runner.h"
#include "result_line.h"
#include "shell/pass_job.h"
#include "shell/rule_items.h"
#include "unit1.h"
#include "window_language.h"
#include "window_test_support.h"

namespace {

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The rules with only the rule of item index set.
dedup::LineRules OnlyRule(int index) {
    dedup::LineRules rules;
    rules.*shell::kRuleItems[index].rule = true;
    return rules;
}

// A stand-in maker of passes: keeps the options and the mode of each pass it makes, and
// holds each pass, before the core's pass with those options runs, until released.
class RecordingPasses {
public:
    PassRunner::PassMaker Maker() {
        return [this](dedup::PassOptions options) {
            options_.push_back(options);
            return [this, core = shell::CorePassWith(options)](
                       const std::string& inputPath, dedup::DedupMode mode, dedup::Progress& sink) {
                {
                    const std::lock_guard lock(mutex_);
                    modes_.push_back(mode);
                }
                held_ = true;
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!released_ && !sink.StopRequested() &&
                       std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                held_ = false;
                return core(inputPath, mode, sink);
            };
        };
    }
    // Lets passes run through from now on.
    void Release() { released_ = true; }
    // True while a pass is held.
    bool Held() const { return held_; }
    // What the passes made so far were given (read once they have ended).
    const std::vector<dedup::PassOptions>& Options() const { return options_; }
    std::vector<dedup::DedupMode> Modes() {
        const std::lock_guard lock(mutex_);
        return modes_;
    }

private:
    std::vector<dedup::PassOptions> options_;  // the window's thread only
    std::mutex mutex_;
    std::vector<dedup::DedupMode> modes_;
    std::atomic<bool> released_{false}, held_{false};
};

}  // namespace

class TForm1RulesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        settings_ = std::make_unique<TemporarySettings>();
        OpenWindow();
    }
    void cleanup() {
        delete form_;
        form_ = nullptr;
    }

    // Below a separator after the other items, in kRuleItems' order with its captions:
    // check items, enabled and clear in a fresh settings store.
    void items_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::newRow("keep order") << 0 << "Сохранять порядок строк";
        QTest::newRow("ignore case") << 1 << "Без учёта регистра";
        QTest::newRow("ignore spacing") << 2 << "Без учёта пробелов";
        QTest::newRow("header") << 3 << "Первая строка — заголовок";
    }
    void items() {
        QFETCH(int, index);
        QFETCH(QString, caption);
        const QList<QAction*> file = form_->N1->actions();
        // The stop-list item closes the menu, after the rule items.
        const qsizetype separator = file.size() - qsizetype(shell::kRuleItems.size()) - 2;
        QCOMPARE(file.at(separator)->isSeparator(), true);
        QAction* item = file.at(separator + 1 + index);
        QCOMPARE(item, form_->RuleItems[index]);
        QCOMPARE(item->text(), caption);
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        QVERIFY(item->isEnabled());
    }

    // An item ticked with the mouse in the open menu is kept: a new window shows it ticked
    // and the others clear; cleared again, a new window shows it clear. The store is the
    // test's own folder.
    void toggleSurvivesNewWindow_data() { items_data(); }
    void toggleSurvivesNewWindow() {
        QFETCH(int, index);
        const QString key = Utf8(shell::kRuleItems[index].settingsKey);
        ClickRuleItem(index);
        QVERIFY(form_->RuleItems[index]->isChecked());
        QCOMPARE(QSettings("Nembrel", "Nembrel").value(key), QVariant(true));
        QVERIFY(QFile::exists(settings_->Path() + "/Nembrel/Nembrel.conf"));

        OpenWindow();
        QCOMPARE(form_->Rules(), OnlyRule(index));
        ClickRuleItem(index);
        QVERIFY(!form_->RuleItems[index]->isChecked());

        OpenWindow();
        QCOMPARE(form_->Rules(), dedup::LineRules{});
    }

    // Start, the dialog and files given to the window run the pass with the rules the items
    // show and the mode the check box shows.
    void passTakesRulesAndMode_data() {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<bool>("checkBox");
        QTest::addColumn<QString>("how");
        for (const char* how : {"dialog", "files"}) {
            QTest::addRow("%s none", how) << QList<int>{} << false << how;
            QTest::addRow("%s keep order, check box", how) << QList<int>{0} << true << how;
            QTest::addRow("%s ignore case, spacing", how) << QList<int>{1, 2} << false << how;
            QTest::addRow("%s all, check box", how) << QList<int>{0, 1, 2, 3} << true << how;
        }
    }
    void passTakesRulesAndMode() {
        QFETCH(QList<int>, ticked);
        QFETCH(bool, checkBox);
        QFETCH(QString, how);
        RecordingPasses passes;
        passes.Release();
        form_->PassRunner1->SetPassMaker(passes.Maker());
        dedup::LineRules expected;
        for (int index : ticked) {
            form_->RuleItems[index]->trigger();
            expected.*shell::kRuleItems[index].rule = true;
        }
        form_->CheckBox1->setChecked(checkBox);
        const QString input = dir_.filePath("list.txt");
        QVERIFY(WriteAll(input, "b\na\n"));
        RunOn(input, how);

        QCOMPARE(passes.Options().size(), size_t{1});
        QCOMPARE(passes.Options()[0].rules, expected);
        QCOMPARE(passes.Modes(), std::vector<dedup::DedupMode>{shell::ModeForCheckBox(checkBox)});
    }

    // While a pass runs the items stay enabled; a change then is kept but applies to the
    // next pass only.
    void changeDuringPassAppliesToNext() {
        RecordingPasses passes;
        form_->PassRunner1->SetPassMaker(passes.Maker());
        const QString input = dir_.filePath("list.txt");
        QVERIFY(WriteAll(input, "title\nb\na\n"));
        QVERIFY(form_->RunFiles({Native(input)}));
        QTRY_VERIFY(passes.Held());
        QAction* header = form_->RuleItems[3];
        QVERIFY(header->isEnabled());
        header->trigger();
        passes.Release();
        QVERIFY(WaitForPassEnd(form_));
        QCOMPARE(ReadAll(dir_.filePath("list_out.txt")), QByteArray("a\nb\ntitle\n"));

        RunOn(input, "files");
        QCOMPARE(passes.Options().size(), size_t{2});
        QCOMPARE(passes.Options()[0].rules, dedup::LineRules{});
        QCOMPARE(passes.Options()[1].rules, OnlyRule(3));
    }

    // With the core's pass: each item changes what is written, by the dialog and by files
    // given to the window; the check box keeps its meaning beside it.
    void itemChangesOutput_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("checkBox");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("clear");
        QTest::addColumn<QByteArray>("ticked");
        for (const char* how : {"dialog", "files"}) {
            QTest::addRow("%s keep order", how)
                << 0 << false << QByteArray("pear\napple\npear\nfig\n")
                << QByteArray("apple\nfig\npear\n") << QByteArray("pear\napple\nfig\n");
            QTest::addRow("%s header", how)
                << 3 << false << QByteArray("name\nzeta\nalpha\nzeta\n")
                << QByteArray("alpha\nname\nzeta\n") << QByteArray("name\nalpha\nzeta\n");
            QTest::addRow("%s header, check box", how)
                << 3 << true << QByteArray("name\nzeta\nalpha\nzeta\n")
                << QByteArray("alpha\nname\n") << QByteArray("name\nalpha\n");
        }
        QTest::newRow("dialog ignore case")
            << 1 << false << QByteArray("fig\nApple\nFIG\napple\n")
            << QByteArray("Apple\napple\nFIG\nfig\n") << QByteArray("Apple\nfig\n");
        QTest::newRow("dialog ignore spacing")
            << 2 << false << QByteArray("a  b\nc\n a b\t\n") << QByteArray(" a b\t\na  b\nc\n")
            << QByteArray("a  b\nc\n");
    }
    void itemChangesOutput() {
        QFETCH(int, index);
        QFETCH(bool, checkBox);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, clear);
        QFETCH(QByteArray, ticked);
        const QString how = QString(QTest::currentDataTag()).section(' ', 0, 0);
        const QString path = dir_.filePath("list.txt");
        const QString output = dir_.filePath("list_out.txt");
        QVERIFY(WriteAll(path, input));
        form_->CheckBox1->setChecked(checkBox);

        RunOn(path, how);
        QCOMPARE(ReadAll(output), clear);
        form_->RuleItems[index]->trigger();
        RunOn(path, how);
        QCOMPARE(ReadAll(output), ticked);
    }

    // The stop-list item closes "Файл": a clear check item, enabled, with its caption.
    void exceptItem() {
        QCOMPARE(form_->N1->actions().last(), form_->N13);
        QCOMPARE(form_->N13->text(), QString("Исключить строки из списка…"));
        QVERIFY(form_->N13->isCheckable());
        QVERIFY(!form_->N13->isChecked());
        QVERIFY(form_->N13->isEnabled());
        QCOMPARE(form_->ExceptList(), QString());
    }

    // Chosen with the mouse, the item asks for a list in its own dialog; the list chosen
    // ticks it, names it in the caption and in full in the tooltip, stands among the rules in
    // force and is kept, so that a new window shows it so. Chosen again, it asks nothing and
    // forgets the list, here and in the next window.
    void exceptItemAsksKeepsAndForgets() {
        const QString list = dir_.filePath("stop & go.txt");
        QVERIFY(WriteAll(list, "b\n"));
        form_->RuleItems[1]->trigger();
        QStringList asked;
        ChooseList(list, &asked);
        ClickItem(form_->N13);
        QCOMPARE(asked, QStringList{"ExceptDialog1"});
        const auto showsList = [&] {
            QVERIFY(form_->N13->isChecked());
            QCOMPARE(form_->N13->text(), QString("Исключить строки из списка: stop && go.txt"));
            QCOMPARE(form_->N13->toolTip(), list);
            QCOMPARE(form_->ExceptList(), list);
            QCOMPARE(form_->ProgressBar1->toolTip(),
                     "Правила: Без учёта регистра, Исключить строки из списка " + list);
            QCOMPARE(QSettings("Nembrel", "Nembrel").value("exceptList"), QVariant(list));
        };
        showsList();
        OpenWindow();
        showsList();

        ClickItem(form_->N13);
        const auto showsNone = [&] {
            QVERIFY(!form_->N13->isChecked());
            QCOMPARE(form_->N13->text(), QString("Исключить строки из списка…"));
            QCOMPARE(form_->ExceptList(), QString());
            QCOMPARE(form_->ProgressBar1->toolTip(), QString("Правила: Без учёта регистра"));
            QVERIFY(!QSettings("Nembrel", "Nembrel").contains("exceptList"));
        };
        showsNone();
        QCOMPARE(asked, QStringList{"ExceptDialog1"});  // no second dialog
        OpenWindow();
        showsNone();
        QVERIFY(form_->RuleItems[1]->isChecked());
    }

    // A dialog cancelled leaves the item clear and keeps nothing; the next time the item is
    // chosen after a list was forgotten, the dialog offers that list.
    void exceptDialogCancelledOrOffered() {
        WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        form_->N13->trigger();
        QVERIFY(!form_->N13->isChecked());
        QCOMPARE(form_->ExceptList(), QString());
        QVERIFY(!QSettings("Nembrel", "Nembrel").contains("exceptList"));
        QCOMPARE(form_->ProgressBar1->toolTip(), QString("Правила: нет"));

        const QString list = dir_.filePath("stop.txt");
        QVERIFY(WriteAll(list, "b\n"));
        ChooseList(list);
        form_->N13->trigger();
        form_->N13->trigger();
        QStringList offered;
        WhenModal<QFileDialog>([&offered](QFileDialog* dialog) {
            offered = dialog->selectedFiles();
            dialog->reject();
        });
        form_->N13->trigger();
        QCOMPARE(offered, QStringList{list});
        QVERIFY(!form_->N13->isChecked());
    }

    // Start, the dialog and files given to the window run the pass with the list chosen, by
    // its path in the system's encoding, beside the rules; once it is forgotten, with none.
    void passTakesTheList_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("dialog") << "dialog";
        QTest::newRow("files") << "files";
    }
    void passTakesTheList() {
        QFETCH(QString, how);
        RecordingPasses passes;
        passes.Release();
        form_->PassRunner1->SetPassMaker(passes.Maker());
        const QString input = dir_.filePath("list.txt");
        const QString list = dir_.filePath("стоп-лист.txt");
        QVERIFY(WriteAll(input, "b\na\n"));
        QVERIFY(WriteAll(list, "b\n"));
        form_->RuleItems[0]->trigger();
        ChooseList(list);
        form_->N13->trigger();
        RunOn(input, how);
        form_->N13->trigger();
        RunOn(input, how);

        QCOMPARE(passes.Options().size(), size_t{2});
        QCOMPARE(passes.Options()[0].rules, OnlyRule(0));
        QCOMPARE(passes.Options()[0].exceptLists, std::vector<std::string>{Native(list)});
        QCOMPARE(passes.Options()[1].rules, OnlyRule(0));
        QCOMPARE(passes.Options()[1].exceptLists, std::vector<std::string>{});
    }

    // While a pass runs the item stays enabled; a list chosen then is kept but is the next
    // pass's, and the rules in force name the running pass's until it ends.
    void listChosenDuringPassAppliesToNext() {
        RecordingPasses passes;
        form_->PassRunner1->SetPassMaker(passes.Maker());
        const QString input = dir_.filePath("list.txt");
        const QString list = dir_.filePath("stop.txt");
        QVERIFY(WriteAll(input, "b\na\n"));
        QVERIFY(WriteAll(list, "b\n"));
        QVERIFY(form_->RunFiles({Native(input)}));
        QTRY_VERIFY(passes.Held());
        QVERIFY(form_->N13->isEnabled());
        ChooseList(list);
        form_->N13->trigger();
        QVERIFY(form_->N13->isChecked());
        QCOMPARE(form_->ProgressBar1->toolTip(), QString("Правила: нет"));
        passes.Release();
        QVERIFY(WaitForPassEnd(form_));
        QCOMPARE(form_->ProgressBar1->toolTip(), "Правила: Исключить строки из списка " + list);
        QVERIFY(form_->ResultLine1->toolTip().endsWith("\nПравила: Исключить строки из списка " +
                                                       list));

        RunOn(input, "files");
        QCOMPARE(passes.Options().size(), size_t{2});
        QCOMPARE(passes.Options()[0].exceptLists, std::vector<std::string>{});
        QCOMPARE(passes.Options()[1].exceptLists, std::vector<std::string>{Native(list)});
    }

    // With the core's pass: the list's lines are left out of what is written, by the rules in
    // force, and the list's own lines are not written; a list gone since fails the pass with
    // the core's message, writes nothing, and the item stays ticked.
    void exceptListChangesOutput() {
        const QString input = dir_.filePath("list.txt");
        const QString output = dir_.filePath("list_out.txt");
        const QString list = dir_.filePath("stop.txt");
        QVERIFY(WriteAll(input, "pear\nFig\napple\nfig\nplum\n"));
        QVERIFY(WriteAll(list, "fig\nPLUM\nkiwi\n"));
        ChooseList(list);
        form_->N13->trigger();
        RunOn(input, "dialog");
        QCOMPARE(ReadAll(output), QByteArray("apple\nFig\npear\nplum\n"));
        form_->RuleItems[1]->trigger();  // ignore case
        RunOn(input, "files");
        QCOMPARE(ReadAll(output), QByteArray("apple\npear\n"));

        QVERIFY(QFile::remove(list));
        QVERIFY(QFile::remove(output));
        BoxWatch boxes;
        RunOn(input, "files");
        QTRY_COMPARE(boxes.texts,
                     QStringList{"Cannot open file " + list + ": No such file or directory."});
        QCOMPARE(ReadAll(output), QByteArray("<missing>"));
        QVERIFY(form_->N13->isChecked());
        QCOMPARE(form_->ExceptList(), list);
    }

private:
    // Replaces the window with a new one, which reads the settings store afresh.
    void OpenWindow() {
        delete form_;
        form_ = new TForm1();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_));
    }

    // Opens "Файл" with a click on the menu bar and clicks the rule item of index in it.
    void ClickRuleItem(int index) { ClickItem(form_->RuleItems[index]); }

    // Opens "Файл" with a click on the menu bar and clicks item in it.
    void ClickItem(QAction* item) {
        QMenuBar* bar = form_->MainMenu1;
        QMenu* file = form_->N1;
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(file->menuAction()).center());
        QTRY_VERIFY(file->isVisible());
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(item).center());
        QTRY_VERIFY(!file->isVisible());
    }

    // Chooses path in the next file dialog that shows, noting that dialog's name in asked.
    static void ChooseList(const QString& path, QStringList* asked = nullptr) {
        WhenModal<QFileDialog>([path, asked](QFileDialog* dialog) {
            if (asked != nullptr) *asked << dialog->objectName();
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name != nullptr);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
    }

    // Runs the window's pass on path: chosen in the dialog after Start, or given as files.
    void RunOn(const QString& path, const QString& how) {
        if (how == "dialog") {
            ChooseInDialog(path);
            QTest::mouseClick(form_->Button1, Qt::LeftButton);
        } else {
            QVERIFY(form_->RunFiles({Native(path)}));
        }
        QVERIFY(WaitForPassEnd(form_));
    }

    std::unique_ptr<TemporarySettings> settings_;
    TForm1* form_ = nullptr;
    QTemporaryDir dir_;
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    // The window in Russian, whatever the machine's language: the captions asserted here.
    SetWindowLanguage(shell::Language::Russian);
    TForm1RulesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tform1_rules_test.moc"
