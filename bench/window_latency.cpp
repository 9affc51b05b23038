// How long the window takes to handle an event while it programs and
// verifies a whole ATMEGA2560 (256 KiB) behind a programmer at real speed.
// Every 50 ms a timer asks to be handled at once; the wait from the moment
// it fell due until its handler ran is the window's latency. Prints the
// median, the 99th percentile and the maximum, for programming and for
// verifying apart.
//
//   window_latency [--quick]     (--quick: 32 KiB of the image, for a try)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "main_window.h"
#include "station.h"
#include "virtual_bench.h"

namespace {

struct Sample {
    std::vector<double> waitsMs;
    void Print(const char* what)
    {
        if (waitsMs.empty()) {
            std::printf("%-8s no samples\n", what);
            return;
        }
        std::sort(waitsMs.begin(), waitsMs.end());
        const auto at = [&](double q) { return waitsMs[static_cast<size_t>(q * static_cast<double>(waitsMs.size() - 1))]; };
        std::printf("%-8s %5zu samples  median %7.1f ms  p99 %7.1f ms  max %7.1f ms\n", what, waitsMs.size(), at(0.5),
                    at(0.99), waitsMs.back());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    QApplication qapp(argc, argv);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "morsk-window-latency";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(MORSK_DEVICE_LIST, dir / "Device.csv", std::filesystem::copy_options::overwrite_existing);
    {
        std::ofstream ini(dir / "setup.ini");
        ini << "[SETUP]\nManufIndex=0\nDeviceIndex=16\n";  // ATMEGA2560
    }
    morsk::Station station;
    morsk::MainWindow window(station);
    morsk::WindowOptions options;
    options.workDir = dir.string();
    options.programmer.simulate = true;
    options.programmer.realtime = true;
    options.programmer.virtualProgrammer = morsk::MakeVirtualProgrammer;
    std::string error;
    if (!window.Start(options, error)) {
        std::fprintf(stderr, "window_latency: %s\n", error.c_str());
        return 2;
    }
    window.show();
    morsk::AppState& app = station.app();
    const size_t bytes = quick ? 32768 : 262144;
    for (size_t i = 0; i < bytes; ++i)
        app.buffer.flash[i] = static_cast<uint8_t>(i * 7 + 1);

    Sample programming, verifying;
    Sample* current = &programming;
    QElapsedTimer clock;
    clock.start();
    qint64 due = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        current->waitsMs.push_back(static_cast<double>(clock.nsecsElapsed() - due) / 1e6);
        due = clock.nsecsElapsed() + 50'000'000;
        probe.start(50);
    });
    const auto program = window.findChild<QWidget*>(QStringLiteral("ctl1025"));
    const auto verify = window.findChild<QWidget*>(QStringLiteral("ctl1026"));
    QTimer::singleShot(0, [&] {
        due = clock.nsecsElapsed() + 50'000'000;
        probe.start(50);
        QElapsedTimer run;
        run.start();
        QMetaObject::invokeMethod(program, "click");
        std::printf("program: %.1f s\n", static_cast<double>(run.elapsed()) / 1000.0);
        current = &verifying;
        run.restart();
        QMetaObject::invokeMethod(verify, "click");
        std::printf("verify:  %.1f s\n", static_cast<double>(run.elapsed()) / 1000.0);
        probe.stop();
        qapp.quit();
    });
    qapp.exec();
    programming.Print("program");
    verifying.Print("verify");
    std::filesystem::remove_all(dir);
    return 0;
}
