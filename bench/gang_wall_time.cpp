// Wall time of the gang view at the real programmer's pace: one ATMEGA328P
// alone, then eight at once (erase, program and verify of a 32 KiB image
// each), through the window's own tiles and worker threads.
//   QT_QPA_PLATFORM=offscreen gang_wall_time [ROUNDS]
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "device_list.h"
#include "gang_view.h"
#include "main_window.h"
#include "virtual_bench.h"

using namespace morsk;

namespace {

void Write(const std::filesystem::path& file, const std::string& text)
{
    // The stream is a temporary, flushed and closed at the end of the statement. A failed open
    // writes nothing and is not reported.
    std::ofstream(file, std::ios::binary) << text;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs `start`, then waits (serving events) until the view is idle.
double Time(GangView& view, const std::function<void()>& start)
{
    // The clock starts before start(), so the time includes launching the run.
    const auto t0 = std::chrono::steady_clock::now();
    start();
    // qWaitFor keeps processing events while it polls. After 600000 ms it gives up, and the
    // elapsed time is still returned.
    if (!QTest::qWaitFor([&] { return !view.running(); }, 600000))
        std::fprintf(stderr, "still running after ten minutes\n");
    return Seconds(t0);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QApplication qapp(argc, argv);
    // The process id keeps concurrent runs out of each other's directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("morsk-gang-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(MORSK_DEVICE_LIST, dir / "Device.csv");
    Write(dir / "setup.ini", "[SETUP]\nAUTO=3513\n");  // erase, program, verify
    std::string image(32768, '\0');
    // Fixed seed 1, so every run programs the same 32768 bytes.
    std::mt19937 bytes(1);
    for (char& b : image)
        b = static_cast<char>(bytes());
    Write(dir / "fw.bin", image);

    int failures = 0;
    {
        // Station and window live in this block, so they are destroyed before the directory is
        // removed.
        Station station;
        MainWindow window(station);
        WindowOptions options;
        options.workDir = dir.string();
        options.programmer.simulate = true;
        options.programmer.realtime = true;
        // Eight simulated programmers, one per chip of the eight-chip run.
        options.programmer.simProgrammers = 8;
        options.programmer.virtualProgrammer = MakeVirtualProgrammer;
        std::string error;
        if (!window.Start(options, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::vector<ManufacturerEntry> list;
        int m = 0, d = 0;
        if (!ReadDeviceNames(station.app().paths.deviceList, list) || !FindDevice(list, "", "ATMEGA328P", m, d))
            return 1;
        ChangeChip(station.app(), m, d);
        station.session().SelectedChipChanged();
        window.LoadFile((dir / "fw.bin").string());
        auto* view = window.findChild<GangView*>();
        if (!view)
            return 1;
        view->Open();
        std::printf("round  one chip [s]  eight chips [s]  ratio\n");
        for (int r = 0; r < rounds; ++r) {
            // Each round times the first tile alone, then all tiles in Auto mode. The printed
            // ratio is eight's time over one's.
            const double one = Time(*view, [&] { view->StartOne(view->tiles()[0]); });
            const double eight = Time(*view, [&] { view->StartAll(GangTile::Mode::Auto); });
            std::printf("%5d  %12.2f  %15.2f  %5.2f\n", r + 1, one, eight, eight / one);
            std::fflush(stdout);
        }
        // Read once, after all rounds; any failure makes the exit status 1.
        failures = view->totals().failed();
        std::printf("passed %d, failed %d\n", view->totals().passed(), failures);
    }
    std::filesystem::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
