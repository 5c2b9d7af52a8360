#include "unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QUrl>
#include <string_view>
#include <utility>

#include "caption_fit.h"
#include "error_box.h"
#include "file_manager.h"
#include "heap_release.h"
#include "nembrel_version.h"
#include "pass_runner.h"
#include "result_line.h"
#include "shell/except_list.h"
#include "shell/pass_job.h"
#include "shell/result_text.h"
#include "shell/window_texts.h"
#include "window_language.h"

TForm1* Form1 = nullptr;
const char* const kFormCaption = shell::kFormCaption.data();

namespace {

// The user's settings store: on Linux the file ~/.config/Nembrel/Nembrel.conf (or where
// QSettings::setPath points the user scope).
constexpr const char* kSettingsOrganisation = "Nembrel";
constexpr const char* kSettingsApplication = "Nembrel";

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Accepting the file dialog with Return while its name field's completion list shows hides
// the dialog but leaves the list open. Qt then stays in popup mode: it ignores the activation
// of this window and routes every key to the list, so the keyboard seems dead until a click.
// Closing the list as the dialog finishes, before the window is activated, avoids that.
void CloseStrayPopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close()) break;
    }
}

// The local files a drag carries, in the system's encoding; none when it carries anything
// else too (a web address, text), which the window would have to leave out unseen.
std::vector<std::string> DroppedFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}
}  // namespace

TForm1::TForm1(QWidget* owner)
    : QMainWindow(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowCloseButtonHint),
      ShowFile(&ShowInFileManager),
      language_(WindowLanguage()) {
    const auto in = [this](const shell::Text& text) { return Utf8(text.In(language_)); };
    setWindowTitle(Utf8(shell::kFormCaption));
    setWindowIcon(QIcon(":/nembrel.png"));
    setBackgroundRole(QPalette::Button);

    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(shell::kClientWidth, shell::kClientHeight);
    setCentralWidget(client);

    const auto place = [](QWidget* control, const shell::ControlPlace& at) {
        control->setGeometry(at.left, at.top, at.width, at.height);
    };
    Button1 = new QPushButton(in(shell::kStartCaption), client);
    Button1->setObjectName("Button1");
    place(Button1, shell::kButtonPlace);
    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName("ProgressBar1");
    place(ProgressBar1, shell::kProgressBarPlace);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ResultLine1 = new ResultLine(client);
    ResultLine1->setObjectName("ResultLine1");
    place(ResultLine1, shell::kProgressBarPlace);
    ResultLine1->hide();
    CheckBox1 = new QCheckBox(in(shell::kCheckBoxCaption), client);
    CheckBox1->setObjectName("CheckBox1");
    place(CheckBox1, shell::kCheckBoxPlace);
    FitCheckBoxCaption(CheckBox1);
    setTabOrder(Button1, CheckBox1);
    PassRunner1 = new PassRunner(ProgressBar1, this);
    PassRunner1->setObjectName("PassRunner1");

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->setWindowTitle(in(shell::kOpenDialogTitle));
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    connect(OpenDialog1, &QDialog::finished, this, &CloseStrayPopups);

    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    N1 = MainMenu1->addMenu(in(shell::kFileMenuCaption));
    N1->setObjectName("N1");
    N2 = N1->addAction(in(shell::kOpenItemCaption));
    N2->setObjectName("N2");
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    N12 = N1->addAction(in(shell::kOpenFolderItemCaption));
    N12->setObjectName("N12");
    N12->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    N12->setEnabled(false);  // until a pass has written a file
    N3 = N1->addSeparator();
    N3->setObjectName("N3");
    N4 = N1->addAction(in(shell::kExitItemCaption));
    N4->setObjectName("N4");
    N7 = N1->addSeparator();
    N7->setObjectName("N7");
    // The rule items as the settings store last kept them; each toggle is kept at once, so
    // that a window closed mid-pass, or a program killed, loses none.
    const QSettings settings(kSettingsOrganisation, kSettingsApplication);
    for (size_t i = 0; i < shell::kRuleItems.size(); ++i) {
        const shell::RuleItem& rule = shell::kRuleItems[i];
        QAction* item = N1->addAction(in(rule.caption));
        item->setObjectName(QString("N%1").arg(8 + i));
        item->setCheckable(true);
        item->setChecked(settings.value(Utf8(rule.settingsKey), false).toBool());
        connect(item, &QAction::toggled, this, [key = Utf8(rule.settingsKey)](bool checked) {
            QSettings(kSettingsOrganisation, kSettingsApplication).setValue(key, checked);
        });
        connect(item, &QAction::toggled, this, &TForm1::ShowRules);
        RuleItems[i] = item;
    }
    N13 = N1->addAction(in(shell::kExceptItemCaption));
    N13->setObjectName("N13");
    N13->setCheckable(true);
    N1->setToolTipsVisible(true);  // the list's whole path; the other items set none
    connect(N13, &QAction::triggered, this, &TForm1::N13Click);
    ExceptDialog1 = new QFileDialog(this);
    ExceptDialog1->setObjectName("ExceptDialog1");
    ExceptDialog1->setWindowTitle(in(shell::kExceptDialogTitle));
    ExceptDialog1->setFileMode(QFileDialog::ExistingFile);
    ExceptDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    ExceptDialog1->setOption(QFileDialog::DontUseNativeDialog);
    connect(ExceptDialog1, &QDialog::finished, this, &CloseStrayPopups);
    SetExceptList(settings.value(Utf8(shell::kExceptListSettingsKey)).toString());
    N5 = MainMenu1->addMenu(in(shell::kHelpMenuCaption));
    N5->setObjectName("N5");
    N6 = N5->addAction(in(shell::kAboutItemCaption));
    N6->setObjectName("N6");

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(N6, &QAction::triggered, this, &TForm1::N6Click);
    connect(N12, &QAction::triggered, this, &TForm1::N12Click);
    connect(PassRunner1, &PassRunner::Finished, this, &TForm1::OnPassFinished);
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, PassRunner1, &PassRunner::RequestStop);

    setAcceptDrops(true);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(197, 123);
    ShowRules();
    Button1->setFocus();
}

void TForm1::Button1Click() {
    if (PassRunner1->IsRunning()) return;
    if (!lastFileName_.isEmpty()) OpenDialog1->selectFile(lastFileName_);
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (chosen.isEmpty()) return;
    lastFileName_ = chosen.first();
    RunFiles({QFile::encodeName(lastFileName_).toStdString()});
}

bool TForm1::RunFiles(std::vector<std::string> inputPaths) {
    if (PassRunner1->IsRunning() || inputPaths.empty()) return false;
    const dedup::DedupMode mode = shell::ModeForCheckBox(CheckBox1->isChecked());
    passOptions_ = PassOptions();
    SetPassControlsEnabled(false);
    N12->setEnabled(false);
    ResultLine1->hide();
    ProgressBar1->show();
    PassRunner1->Start(std::move(inputPaths), mode, passOptions_);
    ShowRules();
    return true;
}

dedup::LineRules TForm1::Rules() const {
    dedup::LineRules rules;
    for (size_t i = 0; i < shell::kRuleItems.size(); ++i)
        rules.*shell::kRuleItems[i].rule = RuleItems[i]->isChecked();
    return rules;
}

dedup::PassOptions TForm1::PassOptions() const {
    return shell::PassOptionsFor(Rules(), QFile::encodeName(exceptList_).toStdString());
}

void TForm1::SetExceptList(const QString& path) {
    exceptList_ = path;
    N13->setChecked(!path.isEmpty());
    N13->setText(Utf8(shell::ExceptItemCaption(path.toUtf8().toStdString(), language_)));
    N13->setToolTip(path);
    ShowRules();
}

void TForm1::SetPassControlsEnabled(bool enabled) {
    Button1->setEnabled(enabled);
    CheckBox1->setEnabled(enabled);
    N2->setEnabled(enabled);
}

void TForm1::OnPassFinished(const shell::BatchOutcome& outcome) {
    SetPassControlsEnabled(true);
    Button1->setFocus();
    // The pass's threads leave their freed memory in the C library's arenas.
    ReleaseFreeHeap();
    if (closeWhenStopped_) {
        close();
        return;
    }
    // Paths are in the system's 8-bit encoding, the texts around them UTF-8: on Linux both
    // are UTF-8.
    const shell::ResultText result = shell::DescribeOutcome(outcome, language_);
    ResultLine1->setText(QString::fromLocal8Bit(result.line));
    resultDetails_ = QString::fromLocal8Bit(result.details);
    const std::optional<std::string> output = shell::LastOutputWritten(outcome);
    lastOutput_ = output ? QFile::decodeName(QByteArray::fromStdString(*output)) : QString();
    N12->setEnabled(!lastOutput_.isEmpty());
    ProgressBar1->hide();
    ResultLine1->show();
    ShowRules();
    ShowBatchFailures(this, outcome, language_);
}

void TForm1::ShowRules() {
    // The list's path is in the system's encoding, the captions UTF-8: on Linux both are UTF-8.
    const QString text = QString::fromLocal8Bit(
        shell::DescribeRules(PassRunner1->IsRunning() ? passOptions_ : PassOptions(), language_));
    ProgressBar1->setToolTip(text);
    ResultLine1->setToolTip(resultDetails_.isEmpty() ? text : resultDetails_ + "\n" + text);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (PassRunner1->IsRunning()) {
        closeWhenStopped_ = true;
        PassRunner1->RequestStop();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// A drag is taken only when the window is idle and it carries local files alone; ignoring
// it makes the cursor say that it cannot be dropped here.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!PassRunner1->IsRunning() && !DroppedFiles(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!PassRunner1->IsRunning() && !DroppedFiles(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    if (RunFiles(DroppedFiles(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::N2Click() {
    Button1->click();
}

void TForm1::N4Click() {
    close();
}

void TForm1::N6Click() {
    QMessageBox::about(this, Utf8(shell::kAboutItemCaption.In(language_)),
                       Utf8(shell::kAboutText.In(language_)));
}

void TForm1::N12Click() {
    if (!lastOutput_.isEmpty()) ShowFile(lastOutput_);
}

void TForm1::N13Click(bool ticked) {
    QString list;
    if (ticked) {
        if (!lastExceptList_.isEmpty()) ExceptDialog1->selectFile(lastExceptList_);
        if (ExceptDialog1->exec() == QDialog::Accepted && !ExceptDialog1->selectedFiles().isEmpty())
            list = ExceptDialog1->selectedFiles().first();
    } else {
        lastExceptList_ = exceptList_;  // the dialog offers it the next time
    }
    SetExceptList(list);
    // Kept at once, as the rule items are; a list forgotten leaves nothing behind.
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    if (list.isEmpty())
        settings.remove(Utf8(shell::kExceptListSettingsKey));
    else
        settings.setValue(Utf8(shell::kExceptListSettingsKey), list);
}
