/*
 * Builds the programmer's main window from the control table and the menu table, connects each
 * button and menu item to a station operation or dialog, and serves as the sink for reports, chip
 * and file lines, counters, progress, message boxes and diagnostics. Each sink method may be
 * called from the worker thread, so it hands its work to OnWindowThread. Operations go through
 * RunOperation, which marks the window busy, lets only the cancel button through, and runs the
 * station's claimed work off the window thread. Start must follow construction: it attaches the
 * window as the UI, starts the station and programmer, then opens any job. The destructor shuts
 * the station down and restores the default sinks.
 */
#include "tr.h"
#include "main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

#include "auto_editor_dialog.h"
#include "auto_sequence.h"
#include "control_table.h"
#include "buffer_editor_dialog.h"
#include "device_dialog.h"
#include "fuse_dialog.h"
#include "about_dialog.h"
#include "options_dialog.h"
#include "production_dialog.h"
#include "chip_watch.h"
#include "gang_view.h"
#include "job_dialogs.h"

namespace morsk {
namespace {

// The controls of the main window. Image buttons carry tool tips.
const ControlSpec kControls[] = {
    {1007, ControlKind::Button, "选择器件", true, "选择要编程的器件", ""},
    {1008, ControlKind::Button, "数据缓冲区", true, "查看数据缓冲区的内容", ""},
    {1021, ControlKind::Button, "操作选项", true, "设置编程操作的选项", ""},
    {1018, ControlKind::Button, "编辑自动烧录", true, "编辑自动烧录的步骤", ""},
    {1031, ControlKind::Button, "器件配置字", true, "读写器件的熔丝位", ""},
    {1030, ControlKind::Button, "编程参数", false, "编程参数", ""},
    {1033, ControlKind::Button, "器件特殊信息", true, "识别插座中的器件", ""},
    {1037, ControlKind::DefaultButton, "自  动", true, "", ""},
    {1025, ControlKind::Button, "编  程", true, "", ""},
    {1027, ControlKind::Button, "读  取", true, "", ""},
    {1026, ControlKind::Button, "效  验", true, "", ""},
    {1036, ControlKind::Button, "查  空", true, "", ""},
    {1024, ControlKind::Button, "擦  除", true, "", ""},
    {1022, ControlKind::List, "", true, "", "状态"},
    {1023, ControlKind::Progress, "", true, "", "进度"},
    {1042, ControlKind::Label, "CHIP", true, "", "器件"},
    {1043, ControlKind::Label, "FILE", true, "", "文件"},
    {1029, ControlKind::Edit, "", false, "", "成功"},
    {1034, ControlKind::Edit, "", false, "", "失败"},
    {1028, ControlKind::Button, "取消", false, "", ""},
    {1032, ControlKind::Button, "复位", false, "", ""},
};

// The operation column, top to bottom. SetOperationsEnabled enables or disables exactly these
// buttons together; the other buttons are not affected by it.
constexpr int kOperationButtons[] = {1037, 1025, 1027, 1026, 1036, 1024};

// Set by ShowReport as the foreground of failed and successful rows. OutcomeDelegate keeps that
// colour visible on the selected row.
const QColor kFailureColour(200, 0, 0);
const QColor kSuccessColour(0, 140, 0);

// The menu bar: menu title, then items (caption, id); a null caption is a
// separator. 32783 is a submenu, the recent files.
struct MenuItem {
    // A null caption makes a separator, and its id is then ignored.
    const char* caption;
    // BuildMenu turns this into the object name "menu<id>", which MenuAction looks up. 1018 is
    // also a button id, but there is no clash because MenuAction only searches QActions.
    int id;
};
struct MenuSpec {
    const char* title;
    std::vector<MenuItem> items;
};
// Menus and items appear on the bar in this order. Captions pass through Tr, except the language
// submenu's caption.
const MenuSpec kMenus[] = {
    {"文件", {{"载入文件", 32771}, {"保存文件", 32781}, {nullptr, 0}, {"打开工程...", kMenuOpenJob},
              {"保存工程...", kMenuSaveJob}, {nullptr, 0}, {"备份器件", kMenuBackup},
              {"恢复器件", kMenuRestore}, {nullptr, 0}, {"最近打开的项目", 32783}, {nullptr, 0}, {"退出", 32772}}},
    {"数据缓冲区", {{"编辑", 32773}, {nullptr, 0}, {"清除缓冲区", 32775}, {nullptr, 0}, {"以文本保存", 32776}}},
    {"器件", {{"选择器件", 32777}, {"识别器件", kMenuIdentify}, {nullptr, 0}, {"器件配置字", 32780}}},
    {"选项", {{"编程选项", 1018}, {nullptr, 0}, {"序列号和生产记录...", kMenuProduction}, {"连续自动烧录", kMenuStation}, {nullptr, 0},
              {"语言 / Language", kMenuLanguage}}},
    {"帮助", {{"关于...", 32784}}},
};

// Selection drawn pale, in the row's own text colour, so that the last
// line, which is always the selected one, still shows its outcome.
class OutcomeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The pale highlight is a quarter of the highlight colour plus three quarters of the base, per
    // channel. For example, highlight (0,120,215) on base (255,255,255) gives (191,221,245), with
    // integer division.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Started and neutral rows have no foreground set, so they keep the palette's text colour
        // when selected.
        const QVariant foreground = index.data(Qt::ForegroundRole);
        const QColor text = foreground.isValid() ? foreground.value<QBrush>().color()
                                                 : option->palette.color(QPalette::Text);
        const QColor base = option->palette.color(QPalette::Base);
        const QColor mark = option->palette.color(QPalette::Highlight);
        const QColor pale((mark.red() + 3 * base.red()) / 4, (mark.green() + 3 * base.green()) / 4,
                          (mark.blue() + 3 * base.blue()) / 4);
        // Both groups are set so the selection looks the same when the window loses focus. The
        // Disabled group is left as the style draws it.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, QPalette::Highlight, pale);
            option->palette.setColor(group, QPalette::HighlightedText, text);
        }
    }
};

// A sunken separator. Use HLine between rows and VLine between the operation column and the status
// list.
QFrame* Line(QFrame::Shape shape, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// MessageIcon::None, and any value not matched by the switch, gives a box with no icon.
QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

// The station_, app_, link_ and ops_ references point into the Station, so it must outlive the
// window. main creates the station first and destroys the window first. The dialogs are children
// of this window, so Qt deletes them with it.
MainWindow::MainWindow(Station& station, QWidget* parent)
    : QDialog(parent),
      station_(station),
      app_(station.app()),
      link_(station.link()),
      ops_(station.ops()),
      busy_(this),
      deviceDialog_(new DeviceDialog(this)),
      autoEditor_(new AutoEditorDialog(this)),
      optionsDialog_(new OptionsDialog(this)),
      aboutDialog_(new AboutDialog(this)),
      fuseDialog_(new FuseDialog(app_.profile, app_.link, app_.failureCount, busy_, this)),
      bufferEditor_(new BufferEditorDialog(this)),
      productionDialog_(new ProductionDialog(this))
{
    jobSaveDialog_ = new JobSaveDialog(this);
    passwordDialog_ = new PasswordDialog(this);
    setObjectName(QStringLiteral("mainWindow"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    BuildLayout();
    Connect();
    // The fuse dialog claims the station before it uses the programmer and releases it afterwards.
    // Its status lines go to the same list as the window's own reports.
    fuseDialog_->SetProgrammerGate([this](std::string& error) { return station_.Claim(error); },
                                   [this] { station_.Release(); });
    fuseDialog_->SetStatusLines([this](const Report& line) { app_.Say(line); });
}

MainWindow::~MainWindow()
{
    // A shutdown failure can only be printed here, because a destructor has no way to report it.
    std::string error;
    if (!station_.Shutdown(error))
        std::fprintf(stderr, "morsk: %s\n", error.c_str());
    // After this, anything said goes to the default sinks rather than to a window that is being
    // destroyed.
    app_.AttachUi(&DefaultUi(), &DefaultUi(), &DefaultUi(), &DefaultDiagnostics());
}

void MainWindow::BuildLayout()
{
    // Every later Control<>(this, id) lookup depends on these controls already existing.
    CreateControls(kControls, this);
    statusList_ = Control<QListWidget>(this, 1022);
    progress_ = Control<QProgressBar>(this, 1023);
    chipLine_ = Control<QLabel>(this, 1042);
    fileLine_ = Control<QLabel>(this, 1043);
    success_ = Control<QLineEdit>(this, 1029);
    failure_ = Control<QLineEdit>(this, 1034);
    // The chip and file lines can be selected, so their text can be copied.
    for (QLabel* line : {chipLine_, fileLine_}) {
        line->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        line->setMinimumWidth(200);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    statusList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The delegate is a child of the list, so it is deleted with it.
    statusList_->setItemDelegate(new OutcomeDelegate(statusList_));
    for (QLineEdit* edit : {success_, failure_}) {
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(64);
    }
    Control<QPushButton>(this, 1007)->setIcon(QIcon(QStringLiteral(":/icons/chip.svg")));
    Control<QPushButton>(this, 1008)->setIcon(QIcon(QStringLiteral(":/icons/buffer.svg")));
    for (int id : {1007, 1008})
        Control<QPushButton>(this, id)->setIconSize(QSize(24, 24));

    // setMenuBar puts the bar above all rows. The operator bar comes next, above the top row.
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    BuildMenu(bar);
    outer->setMenuBar(bar);
    BuildOperatorBar(outer);

    // Top row: the two image buttons, then the chip and file lines.
    auto* top = new QHBoxLayout;
    top->addWidget(Control<QPushButton>(this, 1007));
    top->addWidget(Control<QPushButton>(this, 1008));
    auto* lines = new QVBoxLayout;
    lines->addWidget(chipLine_);
    lines->addWidget(fileLine_);
    top->addLayout(lines, 1);
    outer->addLayout(top);
    outer->addWidget(Line(QFrame::HLine, this));

    // The setting buttons.
    auto* settings = new QHBoxLayout;
    for (int id : {1021, 1018, 1031, 1030, 1033})
        settings->addWidget(Control<QPushButton>(this, id));
    settings->addStretch();
    outer->addLayout(settings);
    outer->addWidget(Line(QFrame::HLine, this));
    // Station mode's result, large enough to read from the bench.
    stationLabel_ = new QLabel(this);
    stationLabel_->setObjectName(QStringLiteral("stationLabel"));
    stationLabel_->setAlignment(Qt::AlignCenter);
    stationLabel_->setMinimumHeight(64);
    QFont big = stationLabel_->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    stationLabel_->setFont(big);
    stationLabel_->setAutoFillBackground(true);
    stationHint_ = new QLabel(this);
    stationHint_->setObjectName(QStringLiteral("stationHint"));
    stationHint_->setAlignment(Qt::AlignCenter);
    stationLabel_->hide();
    stationHint_->hide();
    outer->addWidget(stationLabel_);
    outer->addWidget(stationHint_);

    // The operation column left of the status list.
    auto* middle = new QHBoxLayout;
    auto* operations = new QVBoxLayout;
    // Buttons are added in kOperationButtons order, so the auto button sits on top.
    for (int id : kOperationButtons) {
        auto* button = Control<QPushButton>(this, id);
        button->setMinimumHeight(34);
        operations->addWidget(button);
    }
    operations->addStretch();
    middle->addLayout(operations);
    middle->addWidget(Line(QFrame::VLine, this));
    middle->addWidget(statusList_, 1);
    outer->addLayout(middle, 1);
    outer->addWidget(Line(QFrame::HLine, this));

    // Counters and progress along the bottom.
    auto* bottom = new QHBoxLayout;
    // The buddy links each label to its counter field.
    auto* successLabel = new QLabel(Tr("成功："), this);
    successLabel->setBuddy(success_);
    auto* failureLabel = new QLabel(Tr("失败："), this);
    failureLabel->setBuddy(failure_);
    bottom->addWidget(successLabel);
    bottom->addWidget(success_);
    bottom->addWidget(failureLabel);
    bottom->addWidget(failure_);
    bottom->addWidget(progress_, 1);
    bottom->addWidget(Control<QPushButton>(this, 1028));
    bottom->addWidget(Control<QPushButton>(this, 1032));
    outer->addLayout(bottom);

    resize(720, 560);
}

// An item becomes one of four things: a separator, the recent-files submenu kept in recentMenu_,
// the language submenu, or a plain action. Every non-separator item gets the "menu<id>" object
// name, including both submenus' menu actions.
void MainWindow::BuildMenu(QMenuBar* bar)
{
    for (const MenuSpec& menu : kMenus) {
        QMenu* m = bar->addMenu(Tr(menu.title));
        for (const MenuItem& item : menu.items) {
            if (!item.caption) {
                m->addSeparator();
                continue;
            }
            QAction* action;
            if (item.id == 32783) {
                recentMenu_ = m->addMenu(Tr(item.caption));
                action = recentMenu_->menuAction();
            } else if (item.id == kMenuLanguage) {
                // Left untranslated because the caption reads the same in both languages.
                QMenu* languages = m->addMenu(QString::fromUtf8(item.caption));  // the same in both
                action = languages->menuAction();
                // The group makes the language choices exclusive, and the current language starts
                // checked.
                auto* group = new QActionGroup(languages);
                for (const auto& [language, name] : {std::pair{Language::Chinese, "中文"},
                                                     std::pair{Language::English, "English"}}) {
                    QAction* choice = languages->addAction(QString::fromUtf8(name));
                    choice->setObjectName(QStringLiteral("language-%1").arg(QString::fromUtf8(LanguageName(language))));
                    choice->setCheckable(true);
                    choice->setChecked(language == CurrentLanguage());
                    group->addAction(choice);
                    connect(choice, &QAction::triggered, this, [this, language] { ChooseLanguage(language); });
                }
            } else {
                action = m->addAction(Tr(item.caption));
            }
            action->setObjectName(QStringLiteral("menu%1").arg(item.id));
        }
    }
}

QAction* MainWindow::MenuAction(int id) const
{
    return findChild<QAction*>(QStringLiteral("menu%1").arg(id));
}

// Must run after BuildLayout, because it finds the buttons and menu actions by their ids.
void MainWindow::Connect()
{
    const auto onClick = [this](int id, auto handler) {
        connect(Control<QPushButton>(this, id), &QPushButton::clicked, this, handler);
    };
    const auto onMenu = [this](int id, auto handler) {
        connect(MenuAction(id), &QAction::triggered, this, handler);
    };
    onClick(1037, [this] {
        // The argument says whether the auto sequence includes a programming step. The run is
        // numbered, and the operator banner is updated only in operator mode.
        if (!ReadyToProgram(SequencePrograms(app_.settings.autoSequence)))
            return;
        const bool ok = RunProduction("auto: " + AutoStepNames(app_.settings.autoSequence),
                                      [this](ProductionRun& run) { return RunNumberedAuto(run, app_, link_); });
        if (operator_)
            ShowOperatorResult(ok);
    });
    onClick(1025, [this] {
        if (!ReadyToProgram(true))
            return;
        // No serial number is taken for an image that the chip cannot hold.
        RunProduction("program", [this](ProductionRun& run) {
            // The && order means a serial number is consumed only when the image fits. A serial
            // taken before a failed ProgramDevice stays taken.
            return ops_.ImageFitsChip() && run.TakeSerial() && ops_.ProgramDevice();
        });
    });
    // Runs a ChipOperations member through RunProduction without taking a serial number.
    const auto unnumbered = [this](const char* step, bool (ChipOperations::*operation)()) {
        RunProduction(step, [this, operation](ProductionRun&) { return (ops_.*operation)(); });
    };
    onClick(1027, [this, unnumbered] {
        // A read replaces the buffer, so unsaved edits are confirmed first.
        if (MayDiscardBufferEdits())
            unnumbered("read", &ChipOperations::ReadDevice);
    });
    onClick(1026, [unnumbered] { unnumbered("verify", &ChipOperations::VerifyDevice); });
    onClick(1036, [unnumbered] { unnumbered("blank", &ChipOperations::BlankCheckDevice); });
    onClick(1024, [unnumbered] { unnumbered("erase", &ChipOperations::EraseDevice); });
    onMenu(kMenuProduction, [this] { EditProduction(); });
    // The handler acts only when the check differs from the actual mode, so a toggle that only
    // mirrors the current mode changes nothing.
    MenuAction(kMenuStation)->setCheckable(true);
    connect(MenuAction(kMenuStation), &QAction::toggled, this, [this](bool on) {
        if (on != stationMode())
            SetStationMode(on);
    });
    onClick(1007, [this] { ChooseDevice(); });
    onClick(1033, [this] { IdentifyChipInWindow(); });
    onMenu(kMenuIdentify, [this] { IdentifyChipInWindow(); });
    onMenu(kMenuBackup, [this] { BackupChip(); });
    onMenu(kMenuRestore, [this] { RestoreChip(); });
    onClick(1018, [this] { EditAutoSequence(); });
    onClick(1021, [this] { EditOptions(); });
    onClick(1008, [this] { EditBuffer(); });
    onClick(1031, [this] { OpenFuseDialog(); });
    onMenu(32771, [this] { LoadFileFromDialog(); });
    onMenu(32781, [this] { SaveFileFromDialog(); });
    onMenu(32772, [this] { close(); });
    onMenu(32773, [this] { EditBuffer(); });
    onMenu(32775, [this] { ClearBufferFromMenu(); });
    onMenu(32776, [this] { SaveTextFromDialog(); });
    onMenu(32777, [this] { ChooseDevice(); });
    onClick(1028, [this] {
        // This only requests a stop; a running operation ends at its own pace.
        station_.RequestCancel();
        if (stationMode() && !busy_.busy())
            SetStationMode(false);  // between two chips: stops at once
    });
    onClick(1032, [this] { ResetCountersAsked(); });
    onMenu(1018, [this] { EditAutoSequence(); });
    onMenu(32780, [this] { OpenFuseDialog(); });
    onMenu(32784, [this] { aboutDialog_->exec(); });
    onMenu(kMenuOpenJob, [this] { OpenJobFromDialog(); });
    onMenu(kMenuSaveJob, [this] { SaveJobFromDialog(); });
}

// The order matters. The window attaches as the UI before the start lines are said, so they reach
// the list. The recent menu is rebuilt after StartUp has loaded. A production-options problem is
// only reported, but a failure to start the programmer returns false with the error. Any job is
// opened last, in the requested mode.
bool MainWindow::Start(const WindowOptions& options, std::string& error)
{
    setWindowIcon(QIcon(QStringLiteral(":/icons/morsk.svg")));
    QString caption = QString::fromUtf8(kWindowCaption);
    // The simulate suffix is also kept in caption_.
    if (options.programmer.simulate)
        caption += Tr(" (模拟)");
    caption_ = caption;
    setWindowTitle(caption);
    app_.AttachUi(this, this, this, this);
    app_.explainLinkFailures = true;
    for (const std::string& line : options.startLines)
        app_.Say({ReportCode::Note, {ReportArg::Own(line)}});
    StartOptions start;
    start.paths = options.paths;
    station_.StartUp(options.workDir, start);
    RebuildRecentMenu();
    if (std::string why; !ReadProductionOptions(app_.paths.settingsFile, production_, why))
        app_.Say({ReportCode::SettingsProblem, {ReportArg::Own(why)}});
    if (!station_.StartProgrammer(options.programmer, error))
        return false;
    // Offers the gang view when several programmers are present.
    OfferGangView(*this, options.programmer);  // several programmers: the gang view
    if (options.job)
        OpenJobFile(*options.job, options.operatorMode);
    return true;
}

// Returns false without running when an operation is already under way. While the guard lives, the
// window is busy and only cancel answers. ok is read only after RunOffThread returns, once the
// worker has written it. Cancel is disabled again before the guard ends. RefreshJob runs after the
// window is released.
bool MainWindow::RunOperation(const std::function<bool()>& operation)
{
    if (busy_.busy())
        return false;  // never two at once, whatever reaches us
    if (!stationMode())
        HideStationBanner();  // a stopped station is old news now
    auto* cancel = Control<QPushButton>(this, 1028);
    bool ok;
    {
        BusyGuard guard(busy_, {this});
        busy_.LetThrough(cancel);
        cancel->setEnabled(true);
        // The station is the worker's until it ends; the window thread
        // goes on answering.
        RunOffThread([&] { ok = station_.RunClaimed(operation); });
        cancel->setEnabled(false);
        busy_.LetThrough(nullptr);
    }
    RefreshJob();
    return ok;
}

void MainWindow::ChooseDevice()
{
    // Cancelling the device dialog changes nothing. The edit check comes after the choice, and
    // only when clearOnChipChange will empty the buffer.
    if (deviceDialog_->Open(app_.paths.deviceList, app_.settings.manufIndex, app_.settings.deviceIndex) !=
        QDialog::Accepted)
        return;
    // A change that clears the buffer would take the edits with it.
    if (app_.settings.clearOnChipChange && !MayDiscardBufferEdits())
        return;
    ChangeChip(app_, deviceDialog_->model().chosenManufacturer(), deviceDialog_->model().chosenDevice());
    station_.session().SelectedChipChanged();
    RefreshJob();
}

void MainWindow::EditOptions()
{
    // The ISP clock is loaded separately because Open takes only the two flags.
    optionsDialog_->SetIspClock(app_.link.ispClockHz);
    Settings& settings = app_.settings;
    if (optionsDialog_->Open(settings.skipBlank, settings.wholeFlash) != QDialog::Accepted)
        return;
    // Only a changed choice is written.
    if (optionsDialog_->ispClock() != app_.link.ispClockHz) {
        app_.link.ispClockHz = optionsDialog_->ispClock();
        SaidIfNotSaved(app_, SaveIspClockChoice(app_.paths.settingsFile, app_.link.ispClockHz));
    }
    if (optionsDialog_->skipBlank() != settings.skipBlank) {
        settings.skipBlank = optionsDialog_->skipBlank();
        SaidIfNotSaved(app_, SaveSkipBlank(app_.paths, settings));
    }
    if (optionsDialog_->wholeFlash() != settings.wholeFlash) {
        settings.wholeFlash = optionsDialog_->wholeFlash();
        SaidIfNotSaved(app_, SaveWholeFlash(app_.paths, settings));
    }
}

void MainWindow::EditAutoSequence()
{
    if (autoEditor_->Open(app_.profile.family, app_.settings.autoSequence) != QDialog::Accepted)
        return;
    SetAutoSequence(app_.settings, autoEditor_->sequence());
    SaidIfNotSaved(app_, SaveAutoSequence(app_.paths, app_.settings));
    // The edited sequence no longer matches the open job, so the job is dropped.
    app_.job = {};  // no longer the job's sequence
    RefreshJob();
}

void MainWindow::LoadFileFromDialog()
{
    if (!MayDiscardBufferEdits())
        return;
    const std::optional<std::string> path = fileDialog_.Choose(this);
    if (!path) {
        // A cancelled file dialog is still reported, in a box with no icon.
        ShowMessage(kFileDialogCancelled, "", MessageIcon::None);
        return;
    }
    LoadAsked(*path);
}

// The public entry point, used by main and by drop, asks about unsaved edits first. LoadAsked
// assumes that has already been done.
void MainWindow::LoadFile(const std::string& path)
{
    if (MayDiscardBufferEdits())
        LoadAsked(path);
}

void MainWindow::LoadAsked(const std::string& path)
{
    // Only a successful load is announced and added to the recent files.
    if (morsk::LoadFile(app_, path) != LoadResult::Loaded)
        return;
    app_.Say({ReportCode::FileLoaded, {app_.file.fileName}});
    Remember(path);
    RefreshJob();
}

// --- sinks ---------------------------------------------------------------

void MainWindow::AddReport(const Report& report)
{
    // The report is copied into the lambda, so the caller's copy may go out of scope before the
    // window thread shows it.
    OnWindowThread([this, report] { ShowReport(report); });
}

void MainWindow::ShowReport(const Report& report)
{
    const int row = statusList_->count();
    statusList_->insertItem(row, Tr(report));
    switch (report.outcome()) {
    case Outcome::Failure: statusList_->item(row)->setForeground(kFailureColour); break;
    case Outcome::Success: statusList_->item(row)->setForeground(kSuccessColour); break;
    case Outcome::Started:
    case Outcome::Neutral: break;
    }
    // The newest row is always selected and scrolled into view, which is why OutcomeDelegate draws
    // the selection pale.
    statusList_->setCurrentRow(row);
    statusList_->scrollToItem(statusList_->item(row));
}

void MainWindow::SetChipLine(const std::string& text)
{
    OnWindowThread([this, text] { ShowText(chipLine_, QString::fromStdString(text)); });
}

void MainWindow::SetFileLine(const std::string& text)
{
    OnWindowThread([this, text] { ShowText(fileLine_, Tr(text)); });
}

void MainWindow::ShowCounters(uint8_t success, uint8_t failure)
{
    OnWindowThread([this, success, failure] {
        // The counters are uint8_t values, so they show 0 to 255.
        success_->setText(QString::number(success));
        failure_->setText(QString::number(failure));
        ShowResetState();
    });
}

void MainWindow::SetOperationsEnabled(bool enabled)
{
    OnWindowThread([this, enabled] {
        for (int id : kOperationButtons)
            Control<QPushButton>(this, id)->setEnabled(enabled);
        // Called after every enable change, so operator mode's restrictions still hold.
        KeepOperatorLock();
    });
}

void MainWindow::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon)
{
    // The worker waits for the box to be closed, as it would on one thread.
    OnWindowThread(
        [this, text, caption, icon] {
            // The true argument makes the caller wait until this box is closed.
            QMessageBox box(BoxIcon(icon), Tr(caption), Tr(text), QMessageBox::Ok, this);
            box.exec();
        },
        true);
}

void MainWindow::SetProgress(int percent)
{
    // One event per new percentage, not one per block.
    if (lastProgress_.exchange(percent) == percent)
        return;
    OnWindowThread([this, percent] { progress_->setValue(percent); });
}

void MainWindow::Write(const std::string& text)
{
    // Standard error for those who started us from a terminal, and, in
    // the English interface, the status list's tool tip for everybody
    // else. The diagnostics are English; in Chinese the status list's own
    // lines give the reasons.
    std::fputs(text.c_str(), stderr);
    // In Chinese the text still goes to standard error.
    if (CurrentLanguage() != Language::English)
        return;
    OnWindowThread([this, text] {
        diagnostics_ += QString::fromStdString(text);
        // Only the last 4000 characters are kept. For example, 4100 accumulated characters drop
        // the first 100.
        const qsizetype keep = 4000;
        if (diagnostics_.size() > keep)
            diagnostics_ = diagnostics_.right(keep);
        statusList_->setToolTip(diagnostics_.trimmed());
    });
}

// --- window events -------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing during a run is refused. Yes cancels the run and defers the close until the run
    // ends; No lets the run finish with the window open.
    if (busy_.busy()) {
        event->ignore();
        // Not a silent wait of up to a minute: stop the run and close, or
        // let it finish.
        if (QMessageBox::question(this, QString::fromUtf8(kWindowCaption), Tr(kCloseDuringRunQuestion),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes) {
            station_.RequestCancel();
            busy_.DeferClose(this);
        }
        return;
    }
    // leaving_ is set only around QDialog::closeEvent below, so a close already under way does not
    // ask about edits twice.
    if (!leaving_ && !MayDiscardBufferEdits()) {
        event->ignore();
        return;
    }
    // Station mode is turned off before the window goes.
    if (stationMode())
        SetStationMode(false);
    // QDialog's close goes through reject(), which must not ask again.
    leaving_ = true;
    QDialog::closeEvent(event);
    leaving_ = false;
}

void MainWindow::reject()
{
    // Esc, or the close box of a dialog-styled window: the busy rules drop
    // Esc during a run, so only a close request gets here then.
    if (busy_.busy()) {
        close();
        return;
    }
    if (!leaving_ && !MayDiscardBufferEdits())
        return;
    QDialog::reject();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Accepts only a single local file while idle and outside station and operator modes.
    if (!busy_.busy() && !stationMode() && !operator_ && urls.size() == 1 && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The same checks are repeated because the state may change between drag enter and drop.
    if (busy_.busy() || stationMode() || operator_ || urls.size() != 1 || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    LoadFile(urls.first().toLocalFile().toStdString());
}

}  // namespace morsk
