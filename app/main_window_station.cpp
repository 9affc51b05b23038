// Serial numbers, the production log and station mode in the window.
#include "tr.h"
#include "main_window.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "auto_sequence.h"
#include "chip_watch.h"
#include "control_table.h"
#include "link_state.h"
#include "production_dialog.h"
#include "station_colours.h"

namespace morsk {
namespace {


// The controls that would drive the programmer beside the station or
// change what it writes: the buttons and the menu items.
constexpr int kStationLocked[] = {1037, 1025, 1027, 1026, 1036, 1024, 1031, 1033, 1007, 1018, 1008};
constexpr int kStationLockedItems[] = {32771, 32783, 32773, 32775, 32777, 32780, 1018,
                                       kMenuBackup, kMenuRestore, kMenuIdentify, kMenuProduction,
                                       kMenuOpenJob};

}  // namespace

bool MainWindow::RunProduction(const std::string& steps, const std::function<bool(ProductionRun&)>& operation)
{
    // A log that cannot take the run's line is found before a chip is
    // written, not after.
    if (std::string why; !production_.lineStore && !production_.logFile.empty() &&
                         !CheckLogWritable(production_.logFile, why)) {
        app_.Say({ReportCode::LogFailed, {ReportArg::Own(why)}});
        return false;
    }
    return RunOperation([&] {
        ProductionRun run(station_, production_);
        run.AddStep(steps);
        bool ok = operation(run);
        // A stopped transfer is said before the run's log line is written,
        // so that the line names it.
        if (station_.EndOperation())
            ok = false;
        ok = run.Finish(ok);
        lastSerial_ = ok ? run.serial() : std::nullopt;
        lastFailure_ = ok ? std::nullopt : std::optional<Report>(run.failure());
        return ok;
    });
}

bool MainWindow::ReadyToProgram(bool programs)
{
    if (!programs)
        return true;
    if (!ops_.ImageFitsChip())
        return false;
    return !BufferBlank(app_) ||
           QMessageBox::question(this, QString::fromUtf8(kWindowCaption), Tr(kBlankBufferQuestion),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void MainWindow::EditProduction()
{
    // What setup.ini holds now: other processes may have changed it.
    ProductionOptions current = production_;
    if (std::string why; !ReadProductionOptions(app_.paths.settingsFile, current, why))
        current = production_;
    if (productionDialog_->Open(app_.paths.settingsFile, current) != QDialog::Accepted)
        return;
    production_ = productionDialog_->options();
    if (jobOpen_) {
        // setup.ini's settings now, not the job's.
        app_.job = {};
        jobOpen_ = false;
        RefreshJob();
    }
}

void MainWindow::ChooseLanguage(Language language)
{
    if (!SaidIfNotSaved(app_, SaveLanguage(app_.paths.settingsFile, language)))
        return;
    QMessageBox::information(this, QStringLiteral("语言 / Language"), QString::fromUtf8(kLanguageNextStart));
}

void MainWindow::ShowStationState(const QString& text, const QColor& background)
{
    stationLabel_->setText(text);
    QPalette palette = stationLabel_->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::white);
    stationLabel_->setPalette(palette);
}

void MainWindow::LockForStation(bool locked)
{
    for (int id : kStationLocked)
        Control<QPushButton>(this, id)->setEnabled(!locked);
    for (int id : kStationLockedItems)
        MenuAction(id)->setEnabled(!locked);
    // The gang view drives the same programmers.
    if (auto* gang = findChild<QPushButton*>(QStringLiteral("gangToggle")))
        gang->setEnabled(!locked);
    if (auto* gang = findChild<QAction*>(QStringLiteral("menuGang")))
        gang->setEnabled(!locked);
    if (!locked)
        SetOperationsEnabled(ChipCommandsAllowed(app_));
    KeepOperatorLock();
}

void MainWindow::HideStationBanner()
{
    stationLabel_->hide();
    stationHint_->hide();
}

void MainWindow::SetStationMode(bool on)
{
    QAction* item = MenuAction(kMenuStation);
    auto* cancel = Control<QPushButton>(this, 1028);
    if (on) {
        std::string error;
        if (!SequenceRunsOnChip(app_.settings.autoSequence)) {
            app_.Say(ReportCode::AutoEmpty);  // every chip would fail
            const QSignalBlocker block(item);
            item->setChecked(false);
            return;
        }
        if (!ReadyToProgram(SequencePrograms(app_.settings.autoSequence))) {
            const QSignalBlocker block(item);
            item->setChecked(false);
            return;
        }
        if (!station_.Claim(error)) {
            app_.Say(ReportCode::ProgrammerInUse);
            app_.link.diagnostics->Write("Warning: " + error + "\n");
            const QSignalBlocker block(item);
            item->setChecked(false);
            return;
        }
        station_.BeginOperation();
        watch_ = std::make_unique<ChipWatch>(station_, production_);
        // Called on the poll's worker thread: the banner changes on the
        // window thread.
        watch_->onRunStart = [this](int chip) {
            OnWindowThread([this, chip] {
                ShowStationState(Tr("连续自动烧录: 正在烧录 #%1, 请勿取出器件").arg(chip), kBusyColour);
                stationHint_->setText(lastChipResult_);
            });
        };
        LockForStation(true);
        lastChipResult_.clear();
        cancel->setEnabled(true);
        ShowStationState(Tr("连续自动烧录: 等待器件"), kWaitColour);
        stationHint_->setText(Tr("放入器件就开始自动烧录; 按\"取消\"停止"));
        stationLabel_->show();
        stationHint_->show();
        if (!watchTimer_) {
            watchTimer_ = new QTimer(this);
            connect(watchTimer_, &QTimer::timeout, this, [this] { StationTick(); });
        }
        watchTimer_->start(static_cast<int>(kWatchPollMs));
        return;
    }
    if (watchTimer_)
        watchTimer_->stop();
    watch_.reset();
    station_.Release();
    {
        const QSignalBlocker block(item);
        item->setChecked(false);
    }
    cancel->setEnabled(false);
    LockForStation(false);
    // The last chip's result stays readable, the state says it is over; a
    // banner about the socket (a wrong chip, waiting) is no longer true.
    stationHint_->setText(lastChipResult_);
    stationHint_->setVisible(!lastChipResult_.isEmpty());
    ShowStationState(Tr("连续自动烧录已停止"), kWaitColour);
}

void MainWindow::StationTick()
{
    if (!watch_ || busy_.busy())
        return;
    if (app_.link.CancelRequested()) {
        SetStationMode(false);
        return;
    }
    auto* cancel = Control<QPushButton>(this, 1028);
    WatchEvent event;
    {
        BusyGuard guard(busy_, {this});
        busy_.LetThrough(cancel);
        RunOffThread([&] { event = watch_->Poll(); });
        busy_.LetThrough(nullptr);
        // Still busy: no further poll runs while its box is open.
        station_.ReportOpenRefusal();
    }
    ShowStationEvent(event);
    if (app_.link.CancelRequested())
        SetStationMode(false);
}

void MainWindow::ShowStationEvent(const WatchEvent& e)
{
    const std::optional<Report> report = WatchLine(e, app_);
    const QString line = report ? Tr(*report) : QString();
    switch (e.kind) {
    case WatchEvent::Kind::Passed:
        ShowStationState(Tr("通过  #%1").arg(e.chip) +
                             (e.serial ? Tr("   序列号 %1").arg(*e.serial) : QString()),
                         kPassColour);
        lastChipResult_ = stationLabel_->text();
        stationHint_->setText(Tr("请取出器件"));
        break;
    case WatchEvent::Kind::Failed:
        ShowStationState(Tr("失败  #%1").arg(e.chip), kFailColour);
    {
        const QString failure = e.failure ? Tr(*e.failure) : QString();
        lastChipResult_ = stationLabel_->text() + QStringLiteral(": ") + failure;
        stationHint_->setText(failure + Tr("  ——  请取出器件"));
    }
        break;
    case WatchEvent::Kind::WrongChip:
        ShowStationState(Tr("不是所选的器件"), kFailColour);
        stationHint_->setText(line + Tr("  ——  请取出器件"));
        app_.Say(*report);
        break;
    case WatchEvent::Kind::Removed:
        // The socket is empty: nothing on screen speaks of its chip any more
        // but the last result, below the waiting state.
        ShowStationState(Tr("连续自动烧录: 等待器件"), kWaitColour);
        stationHint_->setText(lastChipResult_.isEmpty() ? Tr("请放入下一个器件")
                                                        : lastChipResult_ + QStringLiteral("  ——  ") +
                                                              Tr("请放入下一个器件"));
        break;
    case WatchEvent::Kind::ProgrammerLost:
        ShowStationState(Tr(ReportCode::ProgrammerInitFailed), kFailColour);
        stationHint_->setText(Tr("请检查编程器的连接"));
        app_.Say(ReportCode::ProgrammerInitFailed);
        break;
    case WatchEvent::Kind::ProgrammerBack:
        ShowStationState(Tr("连续自动烧录: 等待器件"), kWaitColour);
        stationHint_->setText(Tr("放入器件就开始自动烧录; 按\"取消\"停止"));
        break;
    case WatchEvent::Kind::None:
        break;
    }
}

}  // namespace morsk
