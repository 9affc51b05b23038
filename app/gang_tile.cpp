/*
 * Shows one programmer port as a tile and drives its own `Station` on a worker thread. `Prepare`
 * makes the station, attaches a single `Sinks` object as all four of its UI sinks, then starts the
 * station and this port's programmer. `Start` copies a `GangJob` into the idle station and
 * launches `Work` on `worker_`. The worker reaches the widgets only through `Post`, and its last
 * post is `Finished`, which joins the thread. `running()` stays true until that join. `stop_` is
 * the cancel flag shared with the worker, and `Refresh` repaints buttons, result and counters from
 * `model_`.
 */
#include "tr.h"
#include "gang_tile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "station_colours.h"

namespace morsk {
namespace {

// Idle tiles share the waiting colour.
const QColor& kIdleColour = kWaitColour;

// Any failure state (failed, wrong chip, no programmer) maps to the fail colour; idle, waiting and
// cancelled all fall through to the idle colour.
QColor StateColour(TileState state)
{
    switch (state) {
    case TileState::Passed: return kPassColour;
    case TileState::Failed:
    case TileState::WrongChip:
    case TileState::NoProgrammer: return kFailColour;
    case TileState::Running: return kBusyColour;
    case TileState::Idle:
    case TileState::Waiting:
    case TileState::Cancelled: break;
    }
    return kIdleColour;
}

}  // namespace

// The station's sinks, called on the worker: each hands a value to the
// tile's thread and returns at once.
class GangTile::Sinks final : public StatusSink, public Notifier, public ProgressSink, public DiagnosticSink {
public:
    // Keeps a raw pointer; the tile owns this object through `sinks_`.
    explicit Sinks(GangTile* tile) : tile_(tile) {}
    void AddReport(const Report& report) override
    {
        // The report is captured by value, so it stays valid after the worker's call returns.
        tile_->Post([tile = tile_, report] { tile->ShowReport(report); });
    }
    // A box would stop the whole gang for one tile: the tile shows it as
    // its stage line instead.
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override
    {
        // Title and icon are ignored; only the text reaches the tile.
        tile_->Post([tile = tile_, text] { tile->stage_->setText(Tr(text)); });
    }
    // Only the steps that move the bar cross threads.
    void SetProgress(int percent) override
    {
        // Repeats are dropped on the worker, e.g. 37, 37, 38 posts two calls, not three.
        if (percent == lastPercent_)
            return;
        lastPercent_ = percent;
        tile_->Post([tile = tile_, percent] { tile->progress_->setValue(percent); });
    }
    // Diagnostics are written straight to stderr from the worker and are not posted.
    void Write(const std::string& text) override { std::fputs(text.c_str(), stderr); }
    // -1 matches no real percent, so the first value after a reset, even 0, is always posted.
    void Reset() { lastPercent_ = -1; }

private:
    GangTile* tile_;
    int lastPercent_ = -1;
};

GangTile::GangTile(const std::string& port, QWidget* parent) : QFrame(parent)
{
    model_.port = port;
    setObjectName(QStringLiteral("tile-%1").arg(QString::fromStdString(port)));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    port_ = new QLabel(Tr("端口 %1").arg(QString::fromStdString(port)), this);
    QFont bold = port_->font();
    bold.setBold(true);
    port_->setFont(bold);
    chip_ = new QLabel(QStringLiteral("-"), this);
    chip_->setObjectName(QStringLiteral("tileChip"));
    stage_ = new QLabel(this);
    stage_->setObjectName(QStringLiteral("tileStage"));
    stage_->setMinimumWidth(150);
    stage_->setWordWrap(true);
    // Two lines of height are reserved so a wrapped stage text does not resize the tile.
    stage_->setMinimumHeight(stage_->fontMetrics().height() * 2);
    stage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Saved before any colour is applied, so `ShowReport` can return to the neutral text colour.
    palette_ = stage_->palette();
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("tileProgress"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setAccessibleName(Tr("进度"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("tileResult"));
    result_->setAlignment(Qt::AlignCenter);
    // Needed for the window colour set in `Refresh` to be painted behind the label.
    result_->setAutoFillBackground(true);
    QFont big = result_->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    result_->setFont(big);
    result_->setMinimumHeight(48);
    counters_ = new QLabel(this);
    counters_->setObjectName(QStringLiteral("tileCounters"));
    start_ = new QPushButton(Tr("启动"), this);
    start_->setObjectName(QStringLiteral("tileStart"));
    start_->setToolTip(Tr("在这个编程器上运行一次自动烧录"));
    cancel_ = new QPushButton(Tr("取消"), this);
    cancel_->setObjectName(QStringLiteral("tileCancel"));
    // Enabled only while a run is active; `Refresh` keeps it in step.
    cancel_->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(port_);
    layout->addWidget(chip_);
    layout->addWidget(result_);
    layout->addWidget(stage_);
    layout->addWidget(progress_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(counters_, 1);
    bottom->addWidget(start_);
    bottom->addWidget(cancel_);
    layout->addLayout(bottom);

    connect(start_, &QPushButton::clicked, this, [this] {
        // With no handler set, the click does nothing.
        if (onStartClicked)
            onStartClicked(this);
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    Refresh();
}

GangTile::~GangTile()
{
    // Joins the worker first, so nothing else touches the station while it is destroyed; members
    // are destroyed in reverse order, which would free `sinks_` before `station_`, hence the
    // explicit reset.
    CancelAndWait();
    // Its shutdown may still report: the sinks outlive it.
    station_.reset();
}

bool GangTile::Prepare(const SettingsPaths& paths, const ChipProfile& chip, const ProgrammerOptions& options,
                       std::string& error)
{
    // Assigning the new station destroys any old one here, while the old sinks still exist to
    // receive its shutdown reports.
    station_ = std::make_unique<Station>();
    sinks_ = std::make_unique<Sinks>(this);
    // One object serves as status, notifier, progress and diagnostic sink.
    station_->app().AttachUi(sinks_.get(), sinks_.get(), sinks_.get(), sinks_.get());
    StartOptions start;
    start.paths = paths;
    start.chip = std::make_pair(std::string(chip.manufacturer), std::string(chip.deviceName));
    start.readiness = false;
    // On failure the station is dropped, so `Refresh` disables the start button (`!station_`).
    if (station_->StartUp(".", start) != StartResult::Started) {
        error = "cannot start the station of " + model_.port;
        station_.reset();
        Refresh();
        return false;
    }
    ProgrammerOptions mine = options;
    // Each tile starts the programmer with its own copy of the options, carrying this tile's port
    // through `PortFilter`.
    mine.port = PortFilter(model_.port);
    const bool started = station_->StartProgrammer(mine, error);
    if (!started)
        station_.reset();  // a tile without its programmer offers no start
    Refresh();
    return started;
}

void GangTile::Post(std::function<void()> call)
{
    // Queued on this object, so the call runs later on the tile's thread through its event loop;
    // Qt drops it if the tile is deleted first.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

bool GangTile::Start(Mode mode, const GangJob& job)
{
    // Refused while a worker is still joinable or when `Prepare` left no station.
    if (running() || !station_)
        return false;
    // The station is idle: only this thread touches it now.
    AppState& app = station_->app();
    // Copies of the job go into the station before the worker exists, so there is no race on them.
    app.profile = job.profile;
    app.profileLoaded = job.profileLoaded;
    app.settings = job.settings;
    app.buffer = job.buffer;
    app.file = job.file;
    app.job = job.activeJob;
    production_ = job.production;
    selectedChip_ = QString::fromUtf8(job.profile.manufacturer) + QLatin1Char('/') + QString::fromUtf8(job.profile.deviceName);
    // Reset before the thread starts, so the worker's first progress value is always posted.
    sinks_->Reset();
    // Cleared before the worker starts, because the worker reads it from its first step.
    stop_.store(false);
    progress_->setValue(0);
    stage_->clear();
    // An auto run counts as started now; station mode waits, and marks each chip started from the
    // watch callback instead.
    if (mode == Mode::Auto)
        model_.RunStarted();
    else
        model_.state = TileState::Waiting;
    // The worker uses `this`; the destructor's join keeps the tile alive until it returns.
    worker_ = std::thread([this, mode] { Work(mode); });
    Refresh();
    if (onRunStarted)
        onRunStarted();
    return true;
}

void GangTile::Cancel()
{
    if (!running())
        return;
    stop_.store(true);
    station_->RequestCancel();
    // Disabled so a second press is not possible; `Refresh` keeps it off because `stop_` stays
    // true.
    cancel_->setEnabled(false);
}

void GangTile::CancelAndWait()
{
    Cancel();
    // Blocks the calling thread until the worker returns.
    if (worker_.joinable())
        worker_.join();
}

// --- on the worker ---------------------------------------------------

void GangTile::Work(Mode mode)
{
    if (mode == Mode::Auto) {
        // The chip callback runs on the worker and only posts the text to the tile.
        const GangRunResult result = RunGangAuto(*station_, production_, stop_, [this](const std::string& chip) {
            Post([this, chip] { chip_->setText(QString::fromStdString(chip)); });
        });
        // Posted before `Finished`, and queued calls to one object are delivered in order, so
        // `ShowRun` always runs first.
        Post([this, result] { ShowRun(result); });
    } else {
        RunGangWatch(
            *station_, production_, stop_,
            [this](int) {
                // Called directly on the worker, not posted, because `lastPercent_` belongs to the
                // worker's `SetProgress` calls.
                sinks_->Reset();
                Post([this] {
                    model_.RunStarted();
                    progress_->setValue(0);
                    Refresh();
                    if (onRunStarted)
                        onRunStarted();
                });
            },
            [this](const WatchEvent& event) {
                // Events of kind `None` are dropped before crossing threads.
                if (event.kind != WatchEvent::Kind::None)
                    Post([this, event] { ShowWatchEvent(event); });
            });
    }
    // Always the worker's last post, in both modes.
    Post([this] { Finished(); });
}

// --- on the window thread ------------------------------------------------

void GangTile::ShowReport(const Report& report)
{
    stage_->setText(Tr(report));
    QPalette palette = stage_->palette();
    // Failure turns the text red and success green; any other outcome uses the colour saved in
    // `palette_`.
    palette.setColor(QPalette::WindowText, report.outcome() == Outcome::Failure   ? kFailColour
                                           : report.outcome() == Outcome::Success ? kPassColour
                                                                                  : palette_.color(QPalette::WindowText));
    stage_->setPalette(palette);
}

void GangTile::ShowRun(const GangRunResult& result)
{
    // Only passed and failed runs are counted in the model and reported through `onChipDone`; a
    // run that never ran returns to idle uncounted.
    switch (result.kind) {
    case GangRunResult::Kind::Passed:
    case GangRunResult::Kind::Failed: {
        const bool passed = result.kind == GangRunResult::Kind::Passed;
        model_.RunEnded(passed, result.serial);
        if (result.failure)
            ShowReport(*result.failure);
        if (onChipDone)
            onChipDone(passed);
        break;
    }
    case GangRunResult::Kind::Cancelled: model_.Cancelled(); break;
    case GangRunResult::Kind::NotRun:
        model_.state = TileState::Idle;
        if (result.failure)
            ShowReport(*result.failure);
        break;
    }
    Refresh();
}

void GangTile::ShowWatchEvent(const WatchEvent& e)
{
    switch (e.kind) {
    case WatchEvent::Kind::Passed:
    case WatchEvent::Kind::Failed: {
        const bool passed = e.kind == WatchEvent::Kind::Passed;
        model_.RunEnded(passed, e.serial);
        if (e.failure)
            ShowReport(*e.failure);
        if (onChipDone)
            onChipDone(passed);
        break;
    }
    case WatchEvent::Kind::WrongChip:
        // A wrong chip is not counted; its serial is cleared and its signature is shown in the
        // chip line.
        model_.state = TileState::WrongChip;
        model_.serial.reset();
        chip_->setText(QString::fromStdString(e.signature));
        // The named variant is used only when the event lists matching chips.
        ShowReport(e.chips.empty() ? Report(ReportCode::NotSelectedChip, {e.signature})
                                   : Report(ReportCode::NotSelectedChipNamed, {e.signature, ReportArg::List(e.chips)}));
        break;
    case WatchEvent::Kind::Removed:
    // Both leave the tile waiting for a chip, with the socket shown as empty.
    case WatchEvent::Kind::ProgrammerBack:
        model_.state = TileState::Waiting;
        chip_->setText(Tr("插座为空"));
        break;
    case WatchEvent::Kind::ProgrammerLost:
        model_.state = TileState::NoProgrammer;
        ShowReport(ReportCode::ProgrammerInitFailed);
        break;
    case WatchEvent::Kind::None: break;
    }
    // After a counted chip the chip line goes back to the selected chip, replacing any signature
    // shown earlier.
    if (e.kind == WatchEvent::Kind::Passed || e.kind == WatchEvent::Kind::Failed)
        chip_->setText(selectedChip_);
    Refresh();
}

void GangTile::Finished()
{
    // The worker posted this call as its last act, so the join returns promptly; `running()` turns
    // false only here.
    if (worker_.joinable())
        worker_.join();
    // Station mode ends only by a stop; an auto run that stopped has said so.
    if (model_.state == TileState::Waiting || model_.state == TileState::Running)
        model_.Cancelled();
    Refresh();
    // Called after `Refresh`, so the view sees the tile as idle.
    if (onIdle)
        onIdle();
}

void GangTile::Refresh()
{
    const bool busy = running();
    // Start needs an idle tile and a prepared station; cancel needs a run not yet asked to stop.
    start_->setEnabled(!busy && station_);
    cancel_->setEnabled(busy && !stop_.load());
    const std::string result =
        model_.state == TileState::Passed || model_.state == TileState::Failed ? TileResultText(model_)
                                                                               : TileStateText(model_);
    result_->setText(QString::fromStdString(result));
    QPalette palette = result_->palette();
    palette.setColor(QPalette::Window, StateColour(model_.state));
    // White text on the state colour.
    palette.setColor(QPalette::WindowText, Qt::white);
    result_->setPalette(palette);
    counters_->setText(QString::fromStdString(TileCountersText(model_)));
}

QString GangTile::chipText() const { return chip_->text(); }
QString GangTile::stageText() const { return stage_->text(); }
QString GangTile::resultText() const { return result_->text(); }

}  // namespace morsk
