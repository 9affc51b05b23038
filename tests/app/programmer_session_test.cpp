/*
 * Tests how a Station starts, runs, locks and shuts down its programmer session. Bench copies the
 * shipped device list into a temporary directory and starts each station there with the standard
 * virtual-programmer factory, so every station in a test sees the same list. The checks cover: no
 * backend at all; the simulate options passed to the factory unchanged; a state file keeping the
 * chip between runs; and the lock that two stations meet through a shared state file or a bus
 * port.
 */
#include <gtest/gtest.h>

#include "sim_rig.h"
#include "station.h"
#include "virtual_bench.h"

namespace morsk {
namespace {

using Lines = std::vector<std::string>;

// A working directory with the shipped list, and stations started in it
// exactly as the two programs start theirs.
struct Bench {
    // Every station started later in dir loads this copy, which is the path that error texts and
    // VirtualSetup::deviceList are checked against.
    Bench() { test::WriteFile(dir.File("Device.csv"), test::ReadFile(MORSK_DEVICE_LIST)); }

    // The station is returned even when StartProgrammer fails, so a test can still read its paths
    // to build the expected error text.
    std::unique_ptr<Station> Start(const ProgrammerOptions& options, std::string& error, bool& started)
    {
        auto station = std::make_unique<Station>();
        // All four UI hooks go to one recorder, so lines and diagnostics from every channel land
        // in the same place.
        station->app().AttachUi(&ui, &ui, &ui, &ui);
        station->StartUp(dir.path().string());  // ATMEL ATMEGA8
        // Lines from StartUp are dropped, so a test sees only what StartProgrammer and later calls
        // report.
        ui.lines.clear();
        ProgrammerOptions given = options;
        // This overwrites any factory in the options, which is why the pass-through test builds
        // its station by hand.
        given.virtualProgrammer = MakeVirtualProgrammer;  // as the two programs do
        started = station->StartProgrammer(given, error);
        return station;
    }

    static ProgrammerOptions Simulated(const std::string& state = "")
    {
        ProgrammerOptions options;
        options.simulate = true;
        // An empty state leaves simState at its default, so such a station names no state file of
        // its own.
        if (!state.empty())
            options.simState = state;
        return options;
    }

    test::TempDir dir;
    test::RecordingUi ui;
};

TEST(ProgrammerSession, WithoutARealBackendThereIsNoProgrammer)
{
    Bench b;
    std::string error;
    bool started = false;
    // These options set neither simulate nor realBackend, yet starting still reports success; only
    // later calls show there is no programmer.
    auto station = b.Start({}, error, started);
    ASSERT_TRUE(started);
    EXPECT_EQ(AsVirtualProgrammer(station->session().backend()), nullptr);
    EXPECT_EQ(station->session().backend(), nullptr);
    EXPECT_FALSE(station->ops().EraseDevice());
    EXPECT_EQ(b.ui.lines, Lines{"下载器初始化出错!"});
}

// The session knows no simulator: --simulate runs whatever virtual
// programmer the program handed in, with the --sim-* options as given, and
// cannot start without one.
TEST(ProgrammerSession, SimulateUsesTheVirtualProgrammerThatTheProgramGives)
{
    Bench b;
    ProgrammerOptions options = Bench::Simulated(b.dir.File("chip.state"));
    options.simChip = "ATMEGA16";
    options.simSocket = b.dir.File("socket");
    options.realtime = true;
    options.simProgrammers = 2;
    std::optional<VirtualSetup> asked;
    // The wrapper records the setup and then delegates to the usual factory, so the test checks
    // both what the session asked for and what it got.
    options.virtualProgrammer = [&asked](const VirtualSetup& setup, std::string& error) {
        asked = setup;
        return MakeVirtualProgrammer(setup, error);
    };
    auto station = std::make_unique<Station>();
    station->app().AttachUi(&b.ui, &b.ui, &b.ui, &b.ui);
    station->StartUp(b.dir.path().string());
    std::string error;
    ASSERT_TRUE(station->StartProgrammer(options, error)) << error;
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->chip, options.simChip);
    EXPECT_EQ(asked->state, options.simState);
    EXPECT_EQ(asked->socket, options.simSocket);
    EXPECT_TRUE(asked->realtime);
    EXPECT_EQ(asked->programmers, 2);
    // selected comes from StartUp's first chip, not from simChip, so the two differ here (ATMEGA8
    // against ATMEGA16).
    EXPECT_EQ(std::string(asked->selected.deviceName), "ATMEGA8");
    EXPECT_EQ(asked->deviceList, station->app().paths.deviceList);
    VirtualProgrammer* sim = AsVirtualProgrammer(station->session().backend());
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->programmers.size(), 2u);
    EXPECT_EQ(sim->chip->name, "ATMEGA16");

    Station bare;
    bare.StartUp(b.dir.path().string());
    // bare has no UI and no virtualProgrammer factory, so simulate mode must fail and leave no
    // backend.
    EXPECT_FALSE(bare.StartProgrammer(Bench::Simulated(), error));
    EXPECT_EQ(error, "no virtual programmer in this program");
    EXPECT_EQ(bare.session().backend(), nullptr);
}

TEST(ProgrammerSession, ShutdownClosesTheHandleAndKeepsTheChip)
{
    Bench b;
    const std::string state = b.dir.File("chip.state");
    std::string error;
    bool started = false;
    {
        auto station = b.Start(Bench::Simulated(state), error, started);
        ASSERT_TRUE(started) << error;
        VirtualProgrammer* sim = AsVirtualProgrammer(station->session().backend());
        ASSERT_NE(sim, nullptr);
        station->app().buffer.flash[0] = 0x12;
        ASSERT_TRUE(station->ops().ProgramDevice());
        // One handle is open after programming and none after Shutdown; the link's backend pointer
        // is cleared as well.
        EXPECT_EQ(sim->OpenHandles(), 1u);
        ASSERT_TRUE(station->Shutdown(error));
        EXPECT_EQ(sim->OpenHandles(), 0u);
        EXPECT_EQ(station->app().link.backend, nullptr);
    }
    // A later run finds the programmed chip in the socket.
    auto again = b.Start(Bench::Simulated(state), error, started);
    ASSERT_TRUE(started);
    EXPECT_EQ(AsVirtualProgrammer(again->session().backend())->chip->flash[0], 0x12);

    // A chip the list lacks, and a state file of another chip.
    ProgrammerOptions options = Bench::Simulated(state);
    options.simChip = "NOSUCHCHIP";
    auto wrong = b.Start(options, error, started);
    EXPECT_FALSE(started);
    EXPECT_EQ(error, "no enabled device NOSUCHCHIP in " + wrong->app().paths.deviceList);
    options.simChip = "ATTINY13";
    auto other = b.Start(options, error, started);
    EXPECT_FALSE(started);
    EXPECT_EQ(error, state + " does not hold a ATTINY13 chip");
}

TEST(ProgrammerSession, LongDemonstrationsRecordNothing)
{
    Bench b;
    std::string error;
    bool started = false;
    auto station = b.Start(Bench::Simulated(), error, started);
    ASSERT_TRUE(started);
    // Programming a blank image this way still needs more than 40 transfers, and the packets log
    // stays empty afterwards.
    station->app().settings.wholeFlash = true;  // a blank image still goes out whole
    ASSERT_TRUE(station->ops().ProgramDevice());
    EXPECT_GT(AsVirtualProgrammer(station->session().backend())->transfers, 40u);
    EXPECT_TRUE(AsVirtualProgrammer(station->session().backend())->packets.empty());
}

TEST(Station, TheLockKeepsASecondStationOffTheProgrammer)
{
    // Virtual programmers meet only through a file they share: the same
    // state file, named two ways.
    Bench b;
    std::string error;
    bool started = false;
    auto first = b.Start(Bench::Simulated(b.dir.File("chip.state")), error, started);
    // The "/./" spelling names the same file as first's path, and the lock must still see them as
    // one.
    auto second = b.Start(Bench::Simulated(b.dir.path().string() + "/./chip.state"), error, started);
    auto unrelated = b.Start(Bench::Simulated(), error, started);
    ASSERT_TRUE(first->Claim(error)) << error;
    // The count is taken before the refused run so the test can show no transfer reached the chip.
    const uint64_t before = AsVirtualProgrammer(second->session().backend())->transfers;
    // The refusal gives one ProgrammerInUse line plus a diagnostic that quotes the path as second
    // wrote it.
    EXPECT_FALSE(second->RunClaimed([&] { return second->ops().EraseDevice(); }));
    EXPECT_EQ(b.ui.lines, Lines{Zh(ReportCode::ProgrammerInUse)});
    EXPECT_EQ(b.ui.diagnostics, "Warning: the virtual programmer's file " + b.dir.path().string() +
                                    "/./chip.state is in use by another process\n");
    EXPECT_EQ(AsVirtualProgrammer(second->session().backend())->transfers, before);
    // unrelated shares no state file, so first's claim does not block it.
    EXPECT_TRUE(unrelated->RunClaimed([&] { return unrelated->ops().EraseDevice(); }));
    first->Release();
    EXPECT_TRUE(second->RunClaimed([&] { return second->ops().EraseDevice(); }));
}

// A programmer on the bus is locked by its port, and the message names it
// as the user did: by --port, else by the port it was found on.
TEST(Station, TheLockMessageNamesThePortAsTheUserGaveIt)
{
    Bench b;
    ProgrammerOptions usb;
    usb.realBackend = [] { return std::make_unique<VirtualProgrammer>(); };  // a bus with one programmer
    struct Case {
        const char* port;  // --port, or none
        const char* message;
    } const cases[] = {
        {"", "the programmer on 1-1 is in use by another process"},
        {"1-1", "the programmer on 1-1 is in use by another process"},
        {"1:4", "the programmer on 1:4 is in use by another process"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // The filter is reset on each pass so the no-port case does not inherit the previous
        // case's port.
        usb.port = {};
        if (*c.port)
            ASSERT_TRUE(DeviceFilter::Parse(c.port, usb.port));
        std::string error;
        bool started = false;
        auto first = b.Start(usb, error, started);
        auto second = b.Start(usb, error, started);
        ASSERT_TRUE(first->Claim(error)) << error;
        EXPECT_FALSE(second->Claim(error));
        // With no --port the message names where the programmer was found (1-1); otherwise it uses
        // the --port text as written, such as 1:4.
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
}  // namespace morsk
