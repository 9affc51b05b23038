/*
 * Lays out one `GangTile` per attached port in a grid and keeps the totals of all of them. Each
 * tile's callbacks feed `totals_` and `Refresh`. `Open` prepares every tile's station on the first
 * showing only. `StartAll` and `StartOne` build one `GangJob` from the main window's state through
 * `MakeJob` and hand it to the tiles. Closing during a run asks first, then sets `closeWhenIdle_`
 * and cancels, and `TileIdle` closes the view once the last worker ends. `OfferGangView` creates
 * the view together with its menu item and toggle, but only for two or more ports.
 */
#include "tr.h"
#include "gang_view.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <chrono>

#include "auto_sequence.h"
#include "control_table.h"
#include "main_window.h"

namespace morsk {
namespace {

long long NowMs()
{
    // A steady clock, so changes to the wall clock do not skew the times given to the totals.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int kTileColumns = 4;

}  // namespace

GangView::GangView(Station& main, const ProgrammerOptions& options, const std::vector<std::string>& ports,
                   QWidget* parent)
    : QDialog(parent), main_(main), options_(options), ports_(ports)
{
    setObjectName(QStringLiteral("gangView"));
    setWindowTitle(Tr("多路烧录"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);

    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("gangInfo"));
    info_->setWordWrap(true);
    auto* grid = new QGridLayout;
    // At most four columns; e.g. six ports give four columns, and tile 5 lands at row 5/4 = 1,
    // column 5%4 = 1.
    const int columns = std::min<int>(kTileColumns, static_cast<int>(ports_.size()));
    for (size_t i = 0; i < ports_.size(); ++i) {
        auto* tile = new GangTile(ports_[i], this);
        tile->onStartClicked = [this](GangTile* t) { StartOne(t); };
        tile->onRunStarted = [this] {
            // Fires for each auto run and for each chip in station mode.
            totals_.Started(NowMs());
            Refresh();
        };
        tile->onChipDone = [this](bool passed) {
            totals_.ChipDone(passed, NowMs());
            Refresh();
        };
        tile->onIdle = [this] { TileIdle(); };
        tiles_.push_back(tile);
        grid->addWidget(tile, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    totalsLine_ = new QLabel(this);
    totalsLine_->setObjectName(QStringLiteral("gangTotals"));
    QFont big = totalsLine_->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    totalsLine_->setFont(big);
    autoAll_ = new QPushButton(Tr("全部自动烧录"), this);
    autoAll_->setObjectName(QStringLiteral("gangAutoAll"));
    autoAll_->setToolTip(Tr("在每个编程器上同时运行一次自动烧录"));
    stationAll_ = new QPushButton(Tr("全部连续烧录"), this);
    stationAll_->setObjectName(QStringLiteral("gangStationAll"));
    stationAll_->setToolTip(Tr("每个编程器放入器件就自动烧录, 直到取消"));
    cancelAll_ = new QPushButton(Tr("全部取消"), this);
    cancelAll_->setObjectName(QStringLiteral("gangCancelAll"));
    auto* close = new QPushButton(Tr("关闭"), this);
    close->setObjectName(QStringLiteral("gangClose"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info_);
    layout->addLayout(grid, 1);
    layout->addWidget(totalsLine_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(autoAll_);
    buttons->addWidget(stationAll_);
    buttons->addWidget(cancelAll_);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(autoAll_, &QPushButton::clicked, this, [this] { StartAll(GangTile::Mode::Auto); });
    connect(stationAll_, &QPushButton::clicked, this, [this] { StartAll(GangTile::Mode::Station); });
    connect(cancelAll_, &QPushButton::clicked, this, [this] { CancelAll(); });
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    Refresh();
}

GangView::~GangView()
{
    // All stop at once; then each tile waits for its own worker.
    for (GangTile* tile : tiles_)
        tile->Cancel();
    for (GangTile* tile : tiles_)
        tile->CancelAndWait();
}

void GangView::Open()
{
    const AppState& app = main_.app();
    // Set before the loop, so a failed tile is not prepared again; its reason stays in `unusable_`
    // and is appended to every later info line.
    if (!prepared_) {
        prepared_ = true;
        for (GangTile* tile : tiles_) {
            std::string error;
            if (!tile->Prepare(app.paths, app.profile, options_, error))
                unusable_ += QLatin1Char('\n') + Tr("编程器 %1 无法使用: %2")
                                                     .arg(QString::fromStdString(tile->model().port),
                                                          QString::fromStdString(error));
        }
    }
    const QString chip = QString::fromUtf8(app.profile.manufacturer) + QLatin1Char('/') +
                         QString::fromUtf8(app.profile.deviceName);
    // The placeholder is shown when no file is loaded.
    const QString file = app.file.fileName.empty() ? Tr("(无)") : QString::fromStdString(app.file.fileName);
    info_->setText(Tr("器件: %1    文件: %2    自动烧录: %3")
                       .arg(chip, file, QString::fromStdString(AutoStepNames(app.settings.autoSequence))) +
                   unusable_);
    Refresh();
    show();
    raise();
    activateWindow();
}

bool GangView::MakeJob(GangJob& job, bool programs)
{
    const AppState& app = main_.app();
    // The window's production settings apply only when they were supplied and a job is open;
    // otherwise the settings file is read, and a read failure is shown on the info line.
    if (jobProduction_ && !app.job.id.empty()) {
        job.production = *jobProduction_;
    } else if (std::string why; !ReadProductionOptions(app.paths.settingsFile, job.production, why)) {
        info_->setText(Tr(Report(ReportCode::SettingsProblem, {ReportArg::Own(why)})));
        return false;
    }
    // Refused once here, not as a failed run on every tile.
    if (programs && !main_.ops().ImageFitsChip()) {
        info_->setText(Tr("映像放不进所选的器件, 原因见主窗口的状态列表"));
        return false;
    }
    // Defaults to No, so a blank buffer is programmed only after an explicit Yes.
    if (programs && BufferBlank(app) &&
        QMessageBox::question(this, Tr("多路烧录"), Tr(kBlankBufferQuestion), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return false;
    // Copied only after every check has passed, so a refused job leaves `job` untouched.
    job.profile = app.profile;
    job.profileLoaded = app.profileLoaded;
    job.settings = app.settings;
    job.buffer = app.buffer;
    job.file = app.file;  // the log names the file it wrote
    job.activeJob = app.job;
    return true;
}

void GangView::StartAll(GangTile::Mode mode)
{
    GangJob job;
    if (!MakeJob(job, SequencePrograms(main_.app().settings.autoSequence)))
        return;
    // `Start` refuses running tiles, so only idle tiles begin.
    for (GangTile* tile : tiles_)
        tile->Start(mode, job);
    Refresh();
}

void GangView::StartOne(GangTile* tile)
{
    GangJob job;
    // A running tile is skipped before any dialog or check.
    if (tile->running() || !MakeJob(job, SequencePrograms(main_.app().settings.autoSequence)))
        return;
    tile->Start(GangTile::Mode::Auto, job);
    Refresh();
}

void GangView::CancelAll()
{
    for (GangTile* tile : tiles_)
        tile->Cancel();
    Refresh();
}

bool GangView::running() const
{
    for (const GangTile* tile : tiles_)
        if (tile->running())
            return true;
    return false;
}

QString GangView::totalsText() const
{
    return QString::fromStdString(totals_.Line());
}

void GangView::TileIdle()
{
    Refresh();
    // The flag is cleared before `close()`, so that call takes the normal close path and the start
    // buttons re-enable on the next showing.
    if (closeWhenIdle_ && !running()) {
        closeWhenIdle_ = false;
        close();
    }
}

void GangView::Refresh()
{
    bool anyIdle = false;
    bool anyRunning = false;
    for (const GangTile* tile : tiles_)
        (tile->running() ? anyRunning : anyIdle) = true;
    // Start buttons stay off while a close is pending.
    autoAll_->setEnabled(anyIdle && !closeWhenIdle_);
    stationAll_->setEnabled(anyIdle && !closeWhenIdle_);
    cancelAll_->setEnabled(anyRunning);
    totalsLine_->setText(totalsText());
}

void GangView::closeEvent(QCloseEvent* event)
{
    // A close during a run stops every tile at its next block boundary and
    // closes once the last worker has ended; nothing waits here.
    if (running()) {
        // The event is refused; `reject` asks the user and arranges the later close.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

void GangView::reject()
{
    if (running()) {
        // As the main window asks: a chip being written is stopped only
        // when the user says so.
        if (closeWhenIdle_ ||
            QMessageBox::question(this, Tr("多路烧录"), Tr(kCloseDuringRunQuestion), QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes)
            return;
        // Set before cancelling, so the `TileIdle` of the last tile to stop closes the view.
        closeWhenIdle_ = true;
        CancelAll();
        return;
    }
    QDialog::reject();
}

GangView* OfferGangView(MainWindow& window, const ProgrammerOptions& options)
{
    UsbBackend* bus = window.session().backend();
    // A missing backend gives no ports, so no view is made.
    const std::vector<std::string> ports = bus ? AttachedPorts(*bus) : std::vector<std::string>();
    if (ports.size() < 2)
        return nullptr;
    auto* view = new GangView(window.station(), options, ports, &window);
    // The view keeps a pointer to the window's production settings; the window is the view's
    // parent and outlives it.
    view->UseJobProduction(&window.production());
    auto* item = new QAction(Tr("多路烧录..."), &window);
    item->setObjectName(QStringLiteral("menuGang"));
    QAction* station = window.MenuAction(kMenuStation);
    // The item is inserted before the station action in every menu that holds that action.
    for (QObject* owner : station->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner))
            menu->insertAction(station, item);
    auto* toggle = new QPushButton(Tr("多路烧录"), &window);
    toggle->setObjectName(QStringLiteral("gangToggle"));
    toggle->setCheckable(true);
    toggle->setToolTip(Tr("每个编程器一格, 同时烧录"));
    // Beside the setting buttons.
    QWidget* identify = Control<QWidget>(&window, 1033);
    for (QBoxLayout* row : window.findChildren<QBoxLayout*>())
        if (const int at = row->indexOf(identify); at >= 0) {
            row->insertWidget(at + 1, toggle);
            break;
        }
    QObject::connect(item, &QAction::triggered, view, [view, toggle] {
        view->Open();
        toggle->setChecked(true);
    });
    QObject::connect(toggle, &QPushButton::clicked, view, [view, toggle](bool on) {
        if (on)
            view->Open();
        else
            view->close();
        // Follows the real visibility; e.g. a close refused during a run leaves the view visible,
        // so the toggle stays checked.
        toggle->setChecked(view->isVisible());
    });
    // Any end of the dialog unchecks the toggle.
    QObject::connect(view, &QDialog::finished, toggle, [toggle] { toggle->setChecked(false); });
    return view;
}

}  // namespace morsk
