// The window driven as a user would: real widgets, the real file dialog and message box.
// Its layout, captions, menu, the Start action and the error box.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "application.h"
#include "caption_fit.h"
#include "dedup/pass_meter.h"
#include "error_box.h"
#include "pass_runner.h"
#include "progress_bar_view.h"
#include "unit1.h"
#include "window_language.h"
#include "window_test_support.h"

// Drives a real window through mouse clicks, menu actions and shortcuts, then checks its widgets
// and the files a pass leaves beside its input. Qt Test runs init and cleanup around each test
// function and each data row, so every run gets a fresh window, while the temporary folder and the
// files in it are shared by the whole run. Dialogs and boxes are modal, so the handler that
// answers one is set up before the click or trigger that opens it. Output is read only after
// waiting for the pass to end.
class TForm1Test : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = new TForm1();
        form_->show();
        // Keyboard shortcuts and QApplication::focusWidget() depend on an active window, so no
        // test starts before this one is active.
        QVERIFY(QTest::qWaitForWindowActive(form_));
        QVERIFY(dir_.isValid());
    }
    // form_ need not be reset, because init overwrites it without reading it.
    void cleanup() { delete form_; }

    // The controls are stacked with gaps of 7 pixels: the button ends at 25, the check box runs
    // from 32 to 49 and the bar from 56 to 73. That last figure is the central widget's height
    // checked in window(), so a change to one row usually means changing the others and that test.
    void geometry_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("Button1") << "Button1" << QRect(0, 0, 177, 25);
        QTest::newRow("CheckBox1") << "CheckBox1" << QRect(0, 32, 177, 17);
        QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(0, 56, 177, 17);
    }
    void geometry() {
        QFETCH(QString, control);
        QFETCH(QRect, rect);
        // The lookup goes by object name, so renaming a control's object fails here even if its
        // place is unchanged.
        auto* widget = form_->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->geometry(), rect);
    }

    void window() {
        QCOMPARE(form_->centralWidget()->size(), QSize(177, 73));
        QCOMPARE(form_->centralWidget()->y(), form_->menuBar()->height());
        // The menu bar's height varies with style and font, so it is read from the widget; only
        // the 73 pixels below it are fixed.
        QCOMPARE(form_->size(), QSize(177, form_->menuBar()->height() + 73));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
        QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
        // The trailing space closes the version number, so a title with 1.01 would not match.
        QVERIFY(form_->windowTitle().startsWith("Nembrel 1.0 "));
        QCOMPARE(QApplication::applicationName(), QString("Nembrel"));
        QVERIFY(!form_->windowIcon().isNull());
        QCOMPARE(form_->ProgressBar1->minimum(), 0);
        // 0..100 is the range before any pass has succeeded; a finished pass leaves the maximum at
        // kProgressSteps instead, as start() checks.
        QCOMPARE(form_->ProgressBar1->maximum(), 100);
        QVERIFY(!form_->CheckBox1->isChecked());
        QCOMPARE(QApplication::focusWidget(), form_->Button1);
    }

    // The ampersands mark the mnemonic letter. title() and the text property return them as part
    // of the string, so they belong in the expected captions.
    void captions_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Button1") << "Button1"
                                 << "Start";
        QTest::newRow("CheckBox1") << "CheckBox1"
                                   << "Удалить повтор с оригиналом";
        QTest::newRow("N1") << "N1"
                            << "&Файл";
        QTest::newRow("N2") << "N2"
                            << "&Открыть";
        QTest::newRow("N4") << "N4"
                            << "&Выход";
        QTest::newRow("N5") << "N5"
                            << "&Справка";
        QTest::newRow("N6") << "N6"
                            << "О программе";
    }
    void captions() {
        QFETCH(QString, object);
        QFETCH(QString, expected);
        QObject* found = form_->findChild<QObject*>(object);
        QVERIFY(found != nullptr);
        // A QMenu keeps its caption in title and has no text property, while actions, buttons and
        // check boxes are read through text. An object with neither yields an empty string and
        // fails the comparison.
        const auto* menu = qobject_cast<QMenu*>(found);
        QCOMPARE(menu ? menu->title() : found->property("text").toString(), expected);
    }

    void menu() {
        QCOMPARE(form_->N2->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QVERIFY(form_->N3->isSeparator());
        QCOMPARE(form_->MainMenu1->actions(),
                 (QList<QAction*>{form_->N1->menuAction(), form_->N5->menuAction()}));
        QVERIFY(form_->N7->isSeparator());
        const QList<QAction*> file = form_->N1->actions();
        // This slice and the one from index 5 on cover the whole menu between them, so an item
        // added, removed or moved anywhere in it fails one of the two.
        QCOMPARE(file.mid(0, 5),
                 (QList<QAction*>{form_->N2, form_->N12, form_->N3, form_->N4, form_->N7}));
        QList<QAction*> rules(form_->RuleItems.begin(), form_->RuleItems.end());
        QCOMPARE(file.mid(5), rules << form_->N13);  // the stop-list item last
        QCOMPARE(form_->N12->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
        QCOMPARE(form_->N5->actions(), QList<QAction*>{form_->N6});
    }

    // The check box caption fits the room its style leaves beside the box, at 8 points
    // (11 pixels) where the metric-compatible font is installed, smaller where it is not.
    void checkBoxCaptionNotClipped() {
        QCheckBox* box = form_->CheckBox1;
        // QFontInfo gives the family actually in use after font matching, whereas the font itself
        // would give the one requested.
        const QString family = QFontInfo(box->font()).family();
        qInfo("caption font: %s, %d px", qPrintable(family), box->font().pixelSize());
        if (family == "Liberation Sans" || family == "Arimo") {
            QCOMPARE(box->font().pixelSize(), 11);
        } else {
            QVERIFY(box->font().pixelSize() <= 11);
        }
        const int room = CheckBoxCaptionRoom(box);
        const int needed = box->fontMetrics().horizontalAdvance(box->text());
        QVERIFY2(needed <= room, qPrintable(QString("%1 > %2").arg(needed).arg(room)));
    }

    // Where the caption would be clipped, the largest size at which it fits is taken: here
    // the room is made to hold the caption at 9 pixels but not at 10.
    void captionFitTakesLargestSizeThatFits() {
        QCheckBox box(QString::fromUtf8("Удалить повтор с оригиналом"));
        QFont font("DejaVu Sans");
        font.setPixelSize(9);
        const int needed = QFontMetrics(font).horizontalAdvance(box.text());
        // Back to 11 pixels, so that the fitting has to shrink the font by two sizes to reach the
        // expected 9.
        font.setPixelSize(11);
        box.setFont(font);
        box.resize(177, 17);
        // Width minus room is what the box and its spacing take up, so adding the caption's width
        // at 9 pixels gives a room of exactly that width. If 177 pixels left a room of 150 and the
        // caption needed 140, the new width would be 140 + 27 = 167.
        box.resize(needed + box.width() - CheckBoxCaptionRoom(&box), 17);
        FitCheckBoxCaption(&box);
        QCOMPARE(box.font().pixelSize(), 9);
    }

    void start_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QByteArray>("expected");
        // The input holds pear and apple twice, fig and plum once. With the box clear one copy of
        // each line stays, in sorted order; with it ticked both copies of a repeated line go,
        // which leaves fig and plum.
        const QByteArray keepOne = "apple\nfig\npear\nplum\n";
        const QByteArray dropWithOriginal = "fig\nplum\n";
        for (const char* how : {"button", "menu", "shortcut"}) {
            QTest::addRow("%s keep one", how) << how << false << keepOne;
            QTest::addRow("%s drop with original", how) << how << true << dropWithOriginal;
        }
    }
    void start() {
        QFETCH(QString, how);
        QFETCH(bool, ticked);
        QFETCH(QByteArray, expected);
        const QString input = dir_.filePath("list.txt");
        QVERIFY(WriteAll(input, "pear\napple\npear\nfig\napple\nplum\n"));
        form_->CheckBox1->setChecked(ticked);

        // Must come before any of the three ways to start, since each opens the modal file dialog
        // at once.
        ChooseInDialog(input);
        if (how == "button") {
            QTest::mouseClick(form_->Button1, Qt::LeftButton);
        } else if (how == "menu") {
            form_->N2->trigger();
        } else {
            QTest::keySequence(form_, QKeySequence(Qt::CTRL | Qt::Key_O));
        }
        QVERIFY(WaitForPassEnd(form_));

        QCOMPARE(ReadAll(dir_.filePath("list_out.txt")), expected);
        QCOMPARE(form_->ProgressBar1->maximum(), dedup::PassMeter::kProgressSteps);
        QCOMPARE(form_->ProgressBar1->value(), dedup::PassMeter::kProgressSteps);
    }

    // An empty file: an empty output and a full bar (Qt would draw 0..0 as busy).
    void emptyFileLeavesBarFull() {
        const QString input = dir_.filePath("empty.txt");
        QVERIFY(WriteAll(input, ""));
        ChooseInDialog(input);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(WaitForPassEnd(form_));
        // ReadAll gives a marker text for a file that does not exist, so an empty result shows
        // that the output was created and is empty.
        QCOMPARE(ReadAll(dir_.filePath("empty_out.txt")), QByteArray());
        QVERIFY(form_->ProgressBar1->maximum() > form_->ProgressBar1->minimum());
        QCOMPARE(form_->ProgressBar1->value(), form_->ProgressBar1->maximum());
    }

    void dialogOffersLastFile() {
        const QString input = dir_.filePath("list.txt");
        QVERIFY(WriteAll(input, "b\na\n"));
        ChooseInDialog(input);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(WaitForPassEnd(form_));
        QString offered;
        WhenModal<QFileDialog>([&offered](QFileDialog* dialog) {
            // value(0) gives an empty string if nothing is selected, so that case fails the
            // comparison below instead of asserting inside the list.
            offered = dialog->selectedFiles().value(0);
            dialog->reject();
        });
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        // Compared without waiting: the click returns only once the dialog it opened has been
        // closed.
        QCOMPARE(offered, input);
    }

    void cancelChangesNothing() {
        const QString input = dir_.filePath("list.txt");
        QVERIFY(WriteAll(input, "b\na\nb\n"));
        ChooseInDialog(input);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(WaitForPassEnd(form_));
        // The first pass's output is removed so that the file can exist at the end only if the
        // cancelled dialog started another pass.
        QFile::remove(dir_.filePath("list_out.txt"));

        WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QTest::mouseClick(form_->Button1, Qt::LeftButton);

        QVERIFY(!form_->PassRunner1->IsRunning());
        // The bar must still stand where the first pass left it, full, and not be reset by opening
        // the dialog.
        QCOMPARE(form_->ProgressBar1->maximum(), dedup::PassMeter::kProgressSteps);
        QCOMPARE(form_->ProgressBar1->value(), dedup::PassMeter::kProgressSteps);
        QVERIFY(!QFile::exists(dir_.filePath("list_out.txt")));
    }

    void missingFileShowsErrorBox() {
        const QString missing = dir_.filePath("missing.txt");
        QString caption, text;
        // The starting values all differ from the expected ones, so a box that never appears
        // cannot pass the checks.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        ChooseInDialog(missing);
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons().size();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(WaitForPassEnd(form_));
        // The box may appear after the pass has ended, so this retries while events are processed.
        // The handler fills all four variables in one go, so once the caption matches, the plain
        // comparisons below can follow.
        QTRY_COMPARE(caption, QString("Nembrel"));
        QCOMPARE(text, "Cannot open file " + missing + ": No such file or directory.");
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
        QVERIFY(!QFile::exists(dir_.filePath("missing_out.txt")));
        QCOMPARE(form_->ProgressBar1->minimum(), 0);
        QCOMPARE(form_->ProgressBar1->maximum(), 100);
        // A failed pass puts the bar back to an empty 0..100, unlike a successful one, which
        // leaves it full.
        QCOMPARE(form_->ProgressBar1->value(), 0);

        // The window still works.
        const QString input = dir_.filePath("list.txt");
        QVERIFY(WriteAll(input, "b\na\n"));
        ChooseInDialog(input);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(WaitForPassEnd(form_));
        QCOMPARE(ReadAll(dir_.filePath("list_out.txt")), QByteArray("a\nb\n"));
    }

    // A full stop is added after a final letter; a message that already ends in a full stop or a
    // bracket, or is empty, stays as it is.
    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot open file /a/b"
                                << "Cannot open file /a/b.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("bracket") << "List index out of bounds (5)"
                                 << "List index out of bounds (5)";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message), shown);
    }

    // A million steps on a bar 177 pixels wide: one repaint per pixel of fill at most,
    // and the bar ends full.
    void progressRepaintsOnlyWhenFillChanges() {
        QProgressBar bar;
        bar.resize(177, 17);
        ProgressBarView view(&bar);
        QSignalSpy changes(&bar, &QProgressBar::valueChanged);
        shell::ProgressFigures figures{true, 0, 1000000, 0};
        for (int32_t position = 1; position <= 1000000; ++position) {
            figures.position = position;
            // Show is called 10,000 times, each with a new position, and QProgressBar emits
            // valueChanged for every new value it is set to. The count therefore stays low only if
            // the view holds back updates. One pixel of fill is about 1,000,000 / 177, or 5,650
            // positions, roughly 56 calls.
            if (position % 100 == 0) view.Show(figures);
        }
        QVERIFY2(changes.count() <= 178, qPrintable(QString::number(changes.count())));
        // The lower bound rules out a view that meets the limit by hardly moving the bar or by
        // jumping straight to the end.
        QVERIFY(changes.count() >= 100);
        QCOMPARE(bar.maximum(), 1000000);
        // 1,000,000 is a multiple of 100, so the last position does reach the view and must be
        // shown exactly.
        QCOMPARE(bar.value(), 1000000);
    }

    void exitCloses() {
        form_->N4->trigger();
        // Exit may hide the window but must not delete it, since it is read here and deleted in
        // cleanup.
        QVERIFY(!form_->isVisible());
    }

    void aboutShowsNameAndVersion() {
        QString title, text;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        });
        form_->N6->trigger();
        QCOMPARE(title, QString::fromUtf8("О программе"));
        QVERIFY(text.contains("Nembrel 1.0"));
    }

private:
    TForm1* form_ = nullptr;
    QTemporaryDir dir_;
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    // The window in Russian, whatever the machine's language: the captions asserted here.
    SetWindowLanguage(shell::Language::Russian);
    // Declared before the test object, so it outlives every window. All tests here share this one
    // store, unlike those that make a new one in init.
    const TemporarySettings settings;
    TForm1Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "tform1_test.moc"
