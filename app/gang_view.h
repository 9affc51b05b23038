// "多路烧录": with several programmers attached, one tile per programmer,
// each with its own station and worker thread, and the totals of all.
// Runs the main window's chip, buffer and auto sequence; while it is open
// the main window waits (window-modal), so that they stay as they were
// copied.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "gang_tile.h"
#include "gang_totals.h"

class QLabel;
class QPushButton;

namespace morsk {

class MainWindow;

class GangView : public QDialog {
    Q_OBJECT
public:
    GangView(Station& main, const ProgrammerOptions& options, const std::vector<std::string>& ports,
             QWidget* parent = nullptr);
    ~GangView() override;

    // Shows the view; the tiles' stations are made at the first showing.
    void Open();
    // On every idle tile: one auto run each, or station mode.
    void StartAll(GangTile::Mode mode);
    void StartOne(GangTile* tile);
    void CancelAll();
    bool running() const;

    const std::vector<GangTile*>& tiles() const { return tiles_; }
    const GangTotals& totals() const { return totals_; }
    QString totalsText() const;
    // With a job open, its production settings (the window's) replace
    // those of setup.ini.
    void UseJobProduction(const ProductionOptions* production) { jobProduction_ = production; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // The main window's chip, buffer, sequence and production settings;
    // false, said on the info line, when they cannot be used.
    bool MakeJob(GangJob& job, bool programs);
    void Refresh();
    void TileIdle();

    Station& main_;
    const ProductionOptions* jobProduction_ = nullptr;
    ProgrammerOptions options_;
    std::vector<std::string> ports_;
    std::vector<GangTile*> tiles_;
    bool prepared_ = false;
    QString unusable_;  // the tiles whose programmer could not be started, and why
    bool closeWhenIdle_ = false;
    GangTotals totals_;
    QLabel* info_;
    QLabel* totalsLine_;
    QPushButton* autoAll_;
    QPushButton* stationAll_;
    QPushButton* cancelAll_;
};

// With two or more programmers on the bus: the gang view, a menu item and
// a toggle beside the setting buttons of the main window. Null otherwise.
GangView* OfferGangView(MainWindow& window, const ProgrammerOptions& options);

}  // namespace morsk
