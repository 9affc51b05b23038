// Job files and operator mode in the window.
#include "tr.h"
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

#include "control_table.h"
#include "fuse_model.h"
#include "fuse_transfer.h"
#include "lockout_bits.h"
#include "job_dialogs.h"
#include "job_file.h"
#include "program_file.h"
#include "station_colours.h"

namespace morsk {
namespace {

// What operator mode takes away: chip selection, files, the buffer,
// fuses, options, the single operations, and the status list's detail.
constexpr int kOperatorHidden[] = {1007, 1008, 1021, 1018, 1031, 1030, 1033, 1025,
                                   1027, 1026, 1036, 1024, 1043, 1022, 1032};

}  // namespace

// Built hidden; SetOperatorMode shows it.
void MainWindow::BuildOperatorBar(QBoxLayout* outer)
{
    operatorBar_ = new QWidget(this);
    operatorBar_->setObjectName(QStringLiteral("operatorBar"));
    jobLabel_ = new QLabel(operatorBar_);
    jobLabel_->setObjectName(QStringLiteral("jobLabel"));
    QFont bold = jobLabel_->font();
    bold.setBold(true);
    // The job label is drawn 1.3 times larger; for example, 9 pt becomes 11.7 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    jobLabel_->setFont(bold);
    auto* station = new QPushButton(Tr("连续自动烧录"), operatorBar_);
    station->setObjectName(QStringLiteral("operatorStation"));
    // The button is checkable so its checked state can mirror station mode.
    station->setCheckable(true);
    auto* leave = new QPushButton(Tr("工程师模式..."), operatorBar_);
    leave->setObjectName(QStringLiteral("operatorLeave"));
    leave->setToolTip(Tr("输入工程师密码后离开操作员模式"));
    auto* row = new QHBoxLayout(operatorBar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(jobLabel_, 1);
    row->addWidget(station);
    row->addWidget(leave);
    outer->addWidget(operatorBar_);
    operatorBar_->hide();
    // The same switch as 选项 > 连续自动烧录, which operator mode hides.
    connect(station, &QPushButton::toggled, this, [this](bool on) {
        // This guard skips SetStationMode when the button's state already matches the station.
        if (on != stationMode())
            SetStationMode(on);
    });
    // The menu item's action must exist before this runs. The button follows the menu with its
    // signals blocked, so the update does not loop back into SetStationMode.
    connect(MenuAction(kMenuStation), &QAction::toggled, station, [station](bool on) {
        const QSignalBlocker block(station);
        station->setChecked(on);
    });
    connect(leave, &QPushButton::clicked, this, [this] { LeaveOperatorModeAsked(); });
}

bool MainWindow::OpenJobFile(const std::string& path, bool operatorMode)
{
    JobFile job;
    // The function works on a copy, and `production_` is replaced only after OpenJob succeeds. A
    // refused job therefore leaves the current settings in place.
    ProductionOptions production = production_;
    std::string why;
    // A job that asks for operator mode brings the password that ends it.
    const auto refuse = [&](const std::string& reason) {
        ShowMessage(JobRefusedText(path, reason), "", MessageIcon::None);
        app_.Say({ReportCode::JobRefused, {path, ReportArg::Own(reason)}});
        return false;
    };
    // Operator mode without a password to end it would protect nothing:
    // such a job is not opened for it.
    if (std::string text, id; operatorMode && ReadWholeFile(path, text, why) && ParseJob(text, job, id, why) &&
                              job.passwordHash.empty())
        return refuse(Tr(ReportCode::OperatorNeedsPassword).toStdString());
    // OpenJob applies the job to the application state and fills the copy; `why` carries the
    // reason for a refusal.
    if (!OpenJob(app_, production, path, job, why))
        return refuse(why);
    production_ = production;
    jobOpen_ = true;
    // This hash is what LeaveOperatorModeAsked checks the password against.
    jobPasswordHash_ = job.passwordHash;
    // The job may select a different chip, so the session is told as it is after a device change.
    station_.session().SelectedChipChanged();
    // The operation buttons follow whether chip commands are allowed now.
    SetOperationsEnabled(ChipCommandsAllowed(app_));
    app_.Say({ReportCode::JobOpened, {job.name, app_.job.id}});
    RefreshJob();
    // Operator mode comes on when either the caller or the job asks for it. If operator mode is
    // already on, it is not entered again.
    if ((operatorMode || job.operatorMode) && !operator_)
        SetOperatorMode(true);
    return true;
}

void MainWindow::OpenJobFromDialog()
{
    // Jobs cannot be switched in operator mode, and unsaved buffer edits need the user's consent
    // first.
    if (operator_ || !MayDiscardBufferEdits())
        return;
    if (const std::optional<std::string> path = jobOpenDialog_.Choose(this))
        OpenJobFile(*path, false);
}

void MainWindow::SaveJobFromDialog()
{
    // Saving a job is refused in operator mode.
    if (operator_)
        return;
    JobFile job;
    std::string why;
    // The job starts from the current state and production settings; its name, fuses and password
    // are set below from the dialogs.
    if (!JobFromState(app_, production_, job, why)) {
        ShowMessage(std::string(kSaveFailedText) + ": " + why, "", MessageIcon::None);
        return;
    }
    // The fuse text is shown only when the profile has fuse bytes. For example, values 0x62, 0xD9
    // and 0xFF show as "62 D9 FF".
    const QString fuses = HasFuseBytes(app_.profile) ? QString::asprintf("%02X %02X %02X", app_.profile.fuseLow,
                                                                         app_.profile.fuseHigh, app_.profile.fuseExt)
                                                     : QString();
    const std::string stem = std::filesystem::path(app_.file.fileName).stem().string();
    // The suggested name is the open job's name, or, when no job is open, the loaded file's stem,
    // e.g. "blink" for "blink.hex". The third argument presets whether fuses are saved.
    if (jobSaveDialog_->Open(app_.job.id.empty() ? stem : app_.job.name, fuses, app_.job.fuses.has_value()) !=
        QDialog::Accepted)
        return;
    const std::optional<std::string> path = jobFileDialog_.Choose(this, "mjob");
    if (!path)
        return;
    // An empty name falls back to the stem of the chosen job file.
    job.name = jobSaveDialog_->name().empty() ? std::filesystem::path(*path).stem().string() : jobSaveDialog_->name();
    job.operatorMode = jobSaveDialog_->operatorMode();
    job.fuses.reset();  // the dialog's choice, not the open job's
    if (jobSaveDialog_->withFuses()) {
        // The fuse changes are judged against the chip's defaults, not against the fuses the chip
        // last had.
        const uint8_t before[3] = {app_.profile.fuseLowDefault, app_.profile.fuseHighDefault,
                                   app_.profile.fuseExtDefault};
        const uint8_t after[3] = {app_.profile.fuseLow, app_.profile.fuseHigh, app_.profile.fuseExt};
        // Every chip of the job would get them: the fuse dialog's guard.
        if (const std::vector<FuseRisk> risks = RiskyFuseChanges(app_.profile.deviceName, before, after);
            !risks.empty() && QMessageBox::warning(this, Tr("保存工程"), Tr(RiskQuestion(risks)),
                                                   QMessageBox::Yes | QMessageBox::No,
                                                   QMessageBox::No) != QMessageBox::Yes)
            return;
        // Only after the user accepts any risk are the current fuses stored in the job.
        job.fuses = std::array<uint8_t, 3>{after[0], after[1], after[2]};
    }
    // An empty password leaves whatever hash JobFromState put in the job.
    if (!jobSaveDialog_->password().empty())
        job.passwordHash = HashPassword(jobSaveDialog_->password());
    std::string id;
    // WriteJobFile fills in the id that the saved-job report names.
    if (!WriteJobFile(*path, job, id, why)) {
        ShowMessage(std::string(kSaveFailedText) + ": " + why, "", MessageIcon::None);
        return;
    }
    app_.Say({ReportCode::JobSaved, {*path, id}});
}

bool MainWindow::LeaveOperatorModeAsked()
{
    // The function returns false when not in operator mode or when the password dialog is
    // cancelled.
    if (!operator_ || passwordDialog_->Open() != QDialog::Accepted)
        return false;
    // TakePassword hands the typed password over once, and it is checked against the open job's
    // hash.
    if (!CheckPassword(passwordDialog_->TakePassword(), jobPasswordHash_)) {
        ShowMessage(kWrongPassword, "", MessageIcon::Warning);
        return false;
    }
    SetOperatorMode(false);
    return true;
}

void MainWindow::SetOperatorMode(bool on)
{
    // `operator_` is set first, because KeepOperatorLock acts only while it is true.
    operator_ = on;
    for (int id : kOperatorHidden)
        Control<QWidget>(this, id)->setVisible(!on);
    // The menu bar is hidden as well, but its actions stay in the window; KeepOperatorLock
    // disables their keys.
    if (auto* bar = findChild<QMenuBar*>())
        bar->setVisible(!on);
    operatorBar_->setVisible(on);
    // Start is the operator's one button: large enough to hit from the bench.
    auto* start = Control<QPushButton>(this, 1037);
    QFont font = start->font();
    // Scaled from the application font rather than the button's current font, so switching back
    // restores the plain size. For example, 9 pt becomes 16.2 pt and bold.
    font.setPointSizeF(QApplication::font().pointSizeF() * (on ? 1.8 : 1.0));
    font.setBold(on);
    start->setFont(font);
    start->setMinimumHeight(on ? 90 : 34);
    if (on) {
        // The lock comes first, then the ready banner and the hint to insert a chip.
        KeepOperatorLock();
        ShowStationState(Tr("准备就绪"), kWaitColour);
        stationHint_->setText(Tr("放入器件, 按\"自  动\"开始"));
        stationLabel_->show();
        stationHint_->show();
        app_.Say(ReportCode::OperatorModeOn);
        return;
    }
    // Back to what the engineer may use; the station keeps its own locks.
    for (int id : kOperatorHidden)
        Control<QWidget>(this, id)->setEnabled(id != 1030);
    // Every action is enabled, then LockForStation disables again what a running station needs
    // locked.
    for (QAction* action : findChildren<QAction*>())
        action->setEnabled(true);
    LockForStation(stationMode());
    ShowResetState();
    // The banner stays up while the station runs.
    if (!stationMode())
        HideStationBanner();
    app_.Say(ReportCode::OperatorModeOff);
}

void MainWindow::KeepOperatorLock()
{
    if (!operator_)
        return;
    // Controls are disabled as well as hidden, so later calls that enable controls cannot bring
    // them back while operator mode is on.
    for (int id : kOperatorHidden)
        Control<QWidget>(this, id)->setEnabled(false);
    // Their keys and the hidden menu bar's too.
    for (QAction* action : findChildren<QAction*>())
        if (action->objectName() != QStringLiteral("menuGang") && action->objectName() != QStringLiteral("menu%1").arg(kMenuStation))
            action->setEnabled(false);
}

void MainWindow::RefreshJob()
{
    // A cleared job id while `jobOpen_` is still true means the data changed away from the job.
    // This branch runs once, because `jobOpen_` is cleared here.
    if (jobOpen_ && app_.job.id.empty()) {
        // The data is no longer the job's: setup.ini's settings again.
        jobOpen_ = false;
        // The production settings are read again from the settings file, and a read failure is
        // reported.
        if (std::string why; !ReadProductionOptions(app_.paths.settingsFile, production_, why))
            app_.Say({ReportCode::SettingsProblem, {ReportArg::Own(why)}});
        app_.Say(ReportCode::JobLeft);
    }
    // `caption_` holds the caption without a job. When a job is open, " - 工程 name (id)" is
    // appended and also shown on the operator bar.
    QString caption = caption_;
    if (!app_.job.id.empty()) {
        const QString job = Tr("工程 %1 (%2)").arg(QString::fromStdString(app_.job.name),
                                                   QString::fromStdString(app_.job.id));
        caption += QStringLiteral(" - ") + job;
        jobLabel_->setText(job);
    }
    setWindowTitle(caption);
}

void MainWindow::ShowOperatorResult(bool ok)
{
    if (ok) {
        // A pass shows the serial number when the run produced one; for example, serial 1042 shows
        // "通过   序列号 1042".
        ShowStationState(Tr("通过") + (lastSerial_ ? Tr("   序列号 %1").arg(*lastSerial_) : QString()), kPassColour);
        stationHint_->setText(Tr("请取出器件"));
    } else {
        ShowStationState(Tr("失败"), kFailColour);
        // A failure's hint is the last failure report, or it stays empty when there is none.
        stationHint_->setText(lastFailure_ ? Tr(*lastFailure_) : QString());
    }
    // Both the banner and the hint are shown, in case station mode had hidden them.
    stationLabel_->show();
    stationHint_->show();
}

}  // namespace morsk
