// The main window: a thin skin over the application state. It shows what
// the core reports through the sinks and runs one operation at a time from
// its buttons, staying alive while it works (BusyFilter).
#pragma once

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_state.h"
#include "busy_guard.h"
#include "chip_operations.h"
#include "open_file_dialog.h"
#include "programmer_link.h"
#include "production_run.h"
#include "programmer_session.h"
#include "station.h"
#include "ui_sinks.h"

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QTimer;

namespace morsk {

class AboutDialog;
class ChipWatch;
class ProductionDialog;
struct WatchEvent;
class AutoEditorDialog;
class BufferEditorDialog;
class DeviceDialog;
class FuseDialog;
class OptionsDialog;
class JobSaveDialog;
class PasswordDialog;

inline constexpr char kWindowCaption[] = "Morsk Universal Programmer Ver1.0 - USB";
inline constexpr char kCloseDuringRunQuestion[] = "操作正在进行中。要取消这个操作并退出吗?";
inline constexpr char kResetCountersQuestion[] = "把成功和失败计数都清零吗?";
// Before programming a buffer that nothing filled.
inline constexpr char kBlankBufferQuestion[] = "缓冲区是空的 (全部 FF)。仍要编程吗?";
inline constexpr char kSaveFailedText[] = "文件保存失败 !!!";
inline constexpr char kWrongPassword[] = "密码错误, 仍在操作员模式!";
inline constexpr char kDiscardEditsQuestion[] = "数据缓冲区已修改，还没有保存。放弃这些修改吗?";

// Menu items of our own beside the original ones.
inline constexpr int kMenuBackup = 32790;
inline constexpr int kMenuRestore = 32791;
inline constexpr int kMenuIdentify = 32792;
inline constexpr int kMenuProduction = 32793;
inline constexpr int kMenuStation = 32794;
inline constexpr int kMenuLanguage = 32795;
inline constexpr int kMenuOpenJob = 32796;
inline constexpr int kMenuSaveJob = 32797;
inline constexpr char kLanguageNextStart[] = "重新启动后生效 / Takes effect at the next start";
inline constexpr char kIdentifyCaption[] = "识别器件";

struct WindowOptions {
    std::string workDir = ".";
    // The data folder's files, when not those of workDir.
    std::optional<SettingsPaths> paths;
    // Said first in the status list (where the files are).
    std::vector<std::string> startLines;
    ProgrammerOptions programmer;
    // --job FILE, and --operator: the job opens in operator mode.
    std::optional<std::string> job;
    bool operatorMode = false;
};

class MainWindow : public QDialog,
                   public StatusSink,
                   public Notifier,
                   public ProgressSink,
                   public DiagnosticSink {
    Q_OBJECT
public:
    explicit MainWindow(Station& station, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up order of the window, then the programmer. False, with
    // the reason, when the programmer options cannot be met.
    bool Start(const WindowOptions& options, std::string& error);

    // Loads a program file exactly as "载入文件" does after its dialog.
    void LoadFile(const std::string& path);
    // Opens a job as "打开工程" does after its dialog; in operator mode when
    // asked or when the job says so. False when it was refused.
    bool OpenJobFile(const std::string& path, bool operatorMode);
    // Operator mode: only the job, the chip, the auto run, station mode,
    // the result, the counters and the gang view are there.
    bool operatorMode() const { return operator_; }
    // Asks for the engineer password; true when operator mode was left.
    bool LeaveOperatorModeAsked();
    PasswordDialog& passwordDialog() { return *passwordDialog_; }
    JobSaveDialog& jobSaveDialog() { return *jobSaveDialog_; }
    OpenFileDialog& jobOpenDialog() { return jobOpenDialog_; }
    SaveFileDialog& jobFileDialog() { return jobFileDialog_; }
    const ProductionOptions& production() const { return production_; }

    // --- the sinks the core reports through ---------------------------
    // Callable from the operation's worker thread: each hands its values
    // to the window thread.
    void AddReport(const Report& report) override;
    void SetChipLine(const std::string& text) override;
    void SetFileLine(const std::string& text) override;
    void ShowCounters(uint8_t success, uint8_t failure) override;
    void SetOperationsEnabled(bool enabled) override;
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    void SetProgress(int percent) override;
    void Write(const std::string& text) override;

    BusyFilter& busyFilter() { return busy_; }
    ProgrammerSession& session() { return station_.session(); }
    Station& station() { return station_; }
    DeviceDialog& deviceDialog() { return *deviceDialog_; }
    AutoEditorDialog& autoEditor() { return *autoEditor_; }
    FuseDialog& fuseDialog() { return *fuseDialog_; }
    BufferEditorDialog& bufferEditor() { return *bufferEditor_; }
    ProductionDialog& productionDialog() { return *productionDialog_; }
    // Station mode: a run of the auto sequence for each chip put in.
    bool stationMode() const { return watch_ != nullptr; }
    void SetStationMode(bool on);
    QLabel* stationLabel() const { return stationLabel_; }
    OpenFileDialog& fileDialog() { return fileDialog_; }
    OpenFileDialog& restoreDialog() { return restoreDialog_; }
    SaveFileDialog& backupDialog() { return backupDialog_; }
    SaveFileDialog& saveDialog() { return saveDialog_; }
    SaveFileDialog& textDialog() { return textDialog_; }
    QMenu* recentMenu() const { return recentMenu_; }
    QAction* MenuAction(int id) const;

    // Runs one operation with the busy rules and the programmer's lock; its
    // result.
    bool RunOperation(const std::function<bool()>& operation);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // `show` on the window thread: now when called there, else handed
    // over (with `wait`, the calling worker waits until it has run).
    template <class Show>
    void OnWindowThread(Show show, bool wait = false)
    {
        ToWindowThread(std::move(show), wait);
    }
    void ShowReport(const Report& report);
    void BuildLayout();
    void BuildMenu(QMenuBar* bar);
    void Connect();
    void ChooseDevice();
    void EditAutoSequence();
    void EditOptions();
    void LoadFileFromDialog();
    // The file menu's own items (main_window_files.cpp).
    void SaveFileFromDialog();
    void SaveTextFromDialog();
    void LoadRecent(const std::string& path);
    void Remember(const std::string& path);
    void RebuildRecentMenu();
    void EditBuffer();
    void ClearBufferFromMenu();
    // False when the buffer holds edits and the user keeps them.
    bool MayDiscardBufferEdits();
    void LoadAsked(const std::string& path);
    void ResetCountersAsked();
    // The chip in the socket, whole-chip backup and restore
    // (main_window_chip.cpp).
    void IdentifyChipInWindow();
    // Not for a stored choice that names no chip: there are no fuses to show.
    void OpenFuseDialog();
    void BackupChip();
    void RestoreChip();
    // Serial numbers, the production log and station mode
    // (main_window_station.cpp). An operation as a production run: its log
    // line, and a serial number when it programs.
    bool RunProduction(const std::string& steps, const std::function<bool(ProductionRun&)>& operation);
    // Before a program, an auto run that programs, or station mode: false
    // for images the chip cannot hold (said in the status list), and for
    // an empty buffer unless the user confirms it.
    bool ReadyToProgram(bool programs);
    void EditProduction();
    // Job files and operator mode (main_window_job.cpp).
    void OpenJobFromDialog();
    void SaveJobFromDialog();
    void BuildOperatorBar(QBoxLayout* outer);
    void SetOperatorMode(bool on);
    // Keeps what operator mode hides disabled too, after anything that
    // enables controls (readiness, the station's end).
    void KeepOperatorLock();
    // The caption names the job while the program holds exactly its data;
    // once the data changed, the production settings are setup.ini's again.
    void RefreshJob();
    // The large result of an auto run in operator mode.
    void ShowOperatorResult(bool ok);
    // Kept in setup.ini; the next start shows it.
    void ChooseLanguage(Language language);
    void StationTick();
    void ShowStationEvent(const WatchEvent& event);
    void ShowStationState(const QString& text, const QColor& background);
    void ShowResetState();
    // While the station runs, what would change its data is locked.
    void LockForStation(bool locked);
    void HideStationBanner();

    Station& station_;
    AppState& app_;
    ProgrammerLink& link_;
    ChipOperations& ops_;
    BusyFilter busy_;
    DeviceDialog* deviceDialog_;
    AutoEditorDialog* autoEditor_;
    OptionsDialog* optionsDialog_;
    AboutDialog* aboutDialog_;
    FuseDialog* fuseDialog_;
    BufferEditorDialog* bufferEditor_;
    OpenFileDialog fileDialog_;
    SaveFileDialog saveDialog_{SaveFileDialog::Kind::ProgramFile};
    SaveFileDialog textDialog_{SaveFileDialog::Kind::Text};
    SaveFileDialog backupDialog_{SaveFileDialog::Kind::Backup};
    OpenFileDialog restoreDialog_{OpenFileDialog::Kind::Backup};
    QMenu* recentMenu_ = nullptr;
    ProductionDialog* productionDialog_;
    ProductionOptions production_;
    std::unique_ptr<ChipWatch> watch_;
    QTimer* watchTimer_ = nullptr;
    QLabel* stationLabel_ = nullptr;
    QLabel* stationHint_ = nullptr;
    QString lastChipResult_;  // the banner of the last chip that passed or failed
    bool leaving_ = false;    // the close has been agreed to
    std::atomic<int> lastProgress_{-1};

    JobSaveDialog* jobSaveDialog_;
    PasswordDialog* passwordDialog_;
    OpenFileDialog jobOpenDialog_{OpenFileDialog::Kind::Job};
    SaveFileDialog jobFileDialog_{SaveFileDialog::Kind::Job};
    QString caption_;            // without the job
    std::string jobPasswordHash_;
    bool jobOpen_ = false;       // production_ is the job's
    bool operator_ = false;
    QWidget* operatorBar_ = nullptr;
    QLabel* jobLabel_ = nullptr;
    std::optional<uint64_t> lastSerial_;  // of the last run, when it passed
    std::optional<Report> lastFailure_;

    QListWidget* statusList_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* chipLine_ = nullptr;
    QLabel* fileLine_ = nullptr;
    QLineEdit* success_ = nullptr;
    QLineEdit* failure_ = nullptr;
    QString diagnostics_;
};

}  // namespace morsk
