// One programmer of the gang view: its own Station, run on a worker thread
// of its own, and a tile that shows what the worker reports. Only the
// worker touches the station while it runs; everything it reports reaches
// the tile as queued calls, so the window thread never waits on USB.
#pragma once

#include <QFrame>
#include <QPalette>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "gang_run.h"
#include "gang_totals.h"
#include "programmer_options.h"
#include "station.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace morsk {

// What every tile takes from the main window when the gang starts: the
// selected chip, the loaded buffer and the auto sequence, each station a
// copy of its own.
struct GangJob {
    ChipProfile profile;
    bool profileLoaded = false;
    Settings settings;
    DataBuffer buffer;
    ProgramFileState file;
    ProductionOptions production;
    ActiveJob activeJob;  // the job's id for the log, its fuse and lock bytes
};

class GangTile : public QFrame {
    Q_OBJECT
public:
    enum class Mode { Auto, Station };

    GangTile(const std::string& port, QWidget* parent = nullptr);
    ~GangTile() override;

    // The station of this port, on the main window's files. False, with
    // the reason, when its programmer options cannot be met.
    bool Prepare(const SettingsPaths& paths, const ChipProfile& chip, const ProgrammerOptions& options,
                 std::string& error);
    // False when this tile is running already.
    bool Start(Mode mode, const GangJob& job);
    // Stops at the next block boundary; the tile reports when it is idle.
    void Cancel();
    // Cancel, then wait for the worker: for a window that goes away.
    void CancelAndWait();
    bool running() const { return worker_.joinable(); }

    const TileModel& model() const { return model_; }
    QString chipText() const;
    QString stageText() const;
    QString resultText() const;
    Station* station() { return station_.get(); }

    // On the window thread: a run began, a chip ended (counted or not),
    // the worker is done.
    std::function<void()> onRunStarted;
    std::function<void(bool passed)> onChipDone;
    std::function<void()> onIdle;
    // The tile's own start button.
    std::function<void(GangTile*)> onStartClicked;

private:
    class Sinks;
    void Post(std::function<void()> call);
    void Work(Mode mode);
    void ShowReport(const Report& report);
    void ShowRun(const GangRunResult& result);
    void ShowWatchEvent(const WatchEvent& event);
    void Finished();
    void Refresh();

    std::unique_ptr<Station> station_;
    std::unique_ptr<Sinks> sinks_;
    ProductionOptions production_;  // the worker's while it runs
    TileModel model_;
    QString selectedChip_;
    std::thread worker_;
    std::atomic<bool> stop_{false};

    QLabel* port_;
    QLabel* chip_;
    QLabel* stage_;
    QPalette palette_;  // the stage line's own, for a neutral line
    QProgressBar* progress_;
    QLabel* result_;
    QLabel* counters_;
    QPushButton* start_;
    QPushButton* cancel_;
};

}  // namespace morsk
