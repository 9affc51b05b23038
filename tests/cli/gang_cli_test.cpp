// --port all: auto and watch on every attached programmer at once, in one
// process with a thread per programmer. These tests also run under
// ThreadSanitizer (the ctest label "threads"; see test.sh).
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include "cli_runner.h"

namespace morsk::test {
namespace {

class Threads : public Cli {};

// "1-3: 通过 #1 ATMEL/ATMEGA8 序列号: 1005 (412 ms)" without its time.
std::string WithoutTime(const std::string& line)
{
    return line.substr(0, line.rfind(" ("));
}

const char kSetup[] = "[SETUP]\nAUTO=3513\n[SERIAL]\nEnabled=1\nMemory=EEPROM\nAddress=0x10\nSize=4\nFormat=bin-be\n"
                      "Next=1000\n[LOG]\nFile=line.csv\n";

// Eight programmers in one call; one of them holds an ATMEGA16 in its
// socket. That one fails alone, the others are programmed with numbers
// of their own and no gap; then a gang where all pass exits 0.
TEST_F(Threads, PortAllAutoRunsEveryProgrammerAndOneWrongChipFailsAlone)
{
    WriteFile(dir.File("setup.ini"), kSetup);
    WriteFile(dir.File("fw.bin"), std::string(2048, '\x3C'));
    const std::string gang = "--simulate --sim-programmers 8 --sim-state chip.state --sim-socket socket "
                             "--chip ATMEL/ATMEGA8 --load fw.bin --port all auto";
    struct Case {
        const char* socket5;  // what programmer 1-5 holds
        int status;
        unsigned long passed;
    } cases[] = {
        {"ATMEGA16", 1, 7},
        {"", 0, 8},
    };
    size_t logged = 1;  // the header
    std::set<uint64_t> written;
    for (const Case& c : cases) {
        for (int k = 1; k <= 8; ++k)
            WriteFile(dir.File(k == 1 ? "socket" : "socket." + std::to_string(k)), k == 5 ? c.socket5 : "");
        // The ATMEGA16 goes out with its state: a state file of another
        // chip is refused.
        std::remove(dir.File("chip.state.1-5").c_str());
        const Result r = Run(gang);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 9u) << r.out;
        std::set<std::string> ports;
        std::set<uint64_t> serials;
        const std::regex passed(R"((1-[1-8]): 通过 #1 ATMEL/ATMEGA8 序列号: (\d+))");
        for (size_t i = 0; i < 8; ++i) {
            std::smatch m;
            const std::string line = WithoutTime(lines[i]);
            if (std::regex_match(line, m, passed)) {
                ports.insert(m[1]);
                serials.insert(std::stoull(m[2]));
            } else {
                EXPECT_EQ(line, "1-5: 失败 #1 ATMEL/ATMEGA8: 读取错误器件ID:1E 94 03") << r.out;
            }
        }
        EXPECT_EQ(ports.size(), c.passed);
        EXPECT_EQ(serials.size(), c.passed);
        written.insert(serials.begin(), serials.end());
        EXPECT_EQ(lines[8], "合计: 成功 " + std::to_string(c.passed) + ", 失败 " + std::to_string(8 - c.passed));
        // A log line per chip, the failed one included.
        logged += 8;
        EXPECT_EQ(Lines(ReadFile(dir.File("line.csv"))).size(), logged);
    }
    // Fifteen chips, fifteen numbers: none twice, none skipped (the failed
    // chip's number went to another chip).
    ASSERT_EQ(written.size(), 15u);
    EXPECT_EQ(*written.begin(), 1000u);
    EXPECT_EQ(*written.rbegin(), 1014u);
    EXPECT_NE(ReadFile(dir.File("setup.ini")).find("Next=1015"), std::string::npos) << ReadFile(dir.File("setup.ini"));
    // Each chip carries its own number, big-endian at 0x10 of the EEPROM.
    std::set<std::string> numbers;
    const std::string blank(32, 'F');
    for (int k = 1; k <= 8; ++k) {
        const std::string state = ReadFile(dir.File("chip.state.1-" + std::to_string(k)));
        const size_t at = state.find(blank + "000003");
        ASSERT_NE(at, std::string::npos) << k;
        numbers.insert(state.substr(at + blank.size() + 6, 2));
    }
    EXPECT_EQ(numbers.size(), 8u);
}

// A stop signal ends every programmer's run at its next block, and the
// summary says that the gang was stopped.
TEST_F(Threads, SigtermStopsEveryProgrammerOfTheGang)
{
    WriteFile(dir.File("setup.ini"), "[SETUP]\nAUTO=3513\n");
    WriteFile(dir.File("fw.bin"), std::string(8192, '\x11'));
    // An erase and a write of 8 KiB at the real pace take about three seconds.
    const std::string command = Command("--simulate --sim-programmers 4 --sim-realtime --chip ATMEL/ATMEGA8 "
                                        "--load fw.bin --port all auto");
    const auto start = std::chrono::steady_clock::now();
    const int raw = std::system(("(" + command + ") & pid=$!; sleep 1; kill -TERM $pid; wait $pid").c_str());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::vector<std::string> lines = Lines(ReadFile(dir.File("cli.out")));
    ASSERT_EQ(lines.size(), 5u) << ReadFile(dir.File("cli.out"));
    std::set<std::string> ports;
    for (size_t i = 0; i < 4; ++i) {
        ports.insert(lines[i].substr(0, 3));
        EXPECT_EQ(WithoutTime(lines[i].substr(5)), "失败 #1 ATMEL/ATMEGA8: 操作已取消! 器件可能只写入了一部分")
            << lines[i];
    }
    EXPECT_EQ(ports, (std::set<std::string>{"1-1", "1-2", "1-3", "1-4"}));
    EXPECT_EQ(lines[4], "已停止: 成功 0, 失败 4");
    EXPECT_EQ(ReadFile(dir.File("cli.err")), "");
}

// Chips going in and out of three sockets: each is programmed once, every
// line says its port, and SIGTERM ends all three watches.
TEST_F(Threads, PortAllWatchProgramsEachInsertedChipOnce)
{
    WriteFile(dir.File("setup.ini"), kSetup);
    WriteFile(dir.File("fw.bin"), std::string(2048, '\x3C'));
    const std::string command = "(" + Command("--simulate --sim-programmers 3 --sim-socket socket --chip ATMEL/ATMEGA8 "
                                              "--load fw.bin --port all watch") +
                                ") & echo $! > '" + dir.File("watch.pid") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = dir.File("cli.out");
    ASSERT_TRUE(WaitFor(out, "等待器件...", 3));

    WriteFile(dir.File("socket.2"), "random");
    ASSERT_TRUE(WaitFor(out, "1-2: 通过 #1"));
    WriteFile(dir.File("socket"), "");
    WriteFile(dir.File("socket.3"), "");
    ASSERT_TRUE(WaitFor(out, "1-1: 通过 #1"));
    ASSERT_TRUE(WaitFor(out, "1-3: 通过 #1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // left in for several polls
    std::remove(dir.File("socket.2").c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    WriteFile(dir.File("socket.2"), "");
    ASSERT_TRUE(WaitFor(out, "1-2: 通过 #2"));

    const int pid = std::stoi(ReadFile(dir.File("watch.pid")));
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(WaitFor(out, "已停止: 成功 4, 失败 0"));
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(::kill(pid, 0), 0) << "the watch did not end";

    const std::vector<std::string> lines = Lines(ReadFile(out));
    // Three waits, four chips, three stops and the total.
    ASSERT_EQ(lines.size(), 11u) << ReadFile(out);
    std::set<std::string> serials;
    for (const std::string& line : lines) {
        ASSERT_TRUE(line.rfind("1-", 0) == 0 || line == lines.back()) << line;
        if (const size_t at = line.find("序列号: "); at != std::string::npos)
            serials.insert(WithoutTime(line.substr(at)));
    }
    EXPECT_EQ(serials.size(), 4u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "1-2: 已停止: 成功 2, 失败 0"), 1);
    EXPECT_EQ(lines.back(), "已停止: 成功 4, 失败 0");
    EXPECT_EQ(ReadFile(dir.File("cli.err")), "");
    EXPECT_EQ(Lines(ReadFile(dir.File("line.csv"))).size(), 5u);  // header and four chips
    EXPECT_NE(ReadFile(dir.File("setup.ini")).find("Next=1004"), std::string::npos);
}

// A programmer that another process drives is left to it; the gang runs on
// the others and exits 1.
TEST_F(Threads, AProgrammerInUseElsewhereIsLeftAlone)
{
    WriteFile(dir.File("setup.ini"), "[SETUP]\nAUTO=3513\n");
    WriteFile(dir.File("fw.bin"), std::string(8192, '\x11'));
    const std::string sim = "--simulate --sim-programmers 3 --sim-state chip.state --chip ATMEL/ATMEGA8 --load fw.bin ";
    // About two seconds of writing on 1-2.
    const std::string busy = "(" + Command(sim + "--sim-realtime --port 1-2 program", "busy") + ") & echo $! > '" +
                             dir.File("busy.pid") + "'";
    const std::string out = dir.File("busy.out");
    ASSERT_EQ(std::system(busy.c_str()), 0);
    ASSERT_TRUE(WaitFor(out, "编程FLASH"));
    const Result r = Run(sim + "--port all auto");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "1-2: morsk-cli: the virtual programmer's file chip.state.1-2 is in use by another process\n");
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[2], "合计: 成功 2, 失败 0");
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(lines[i].rfind("1-1: 通过 #1", 0) == 0 || lines[i].rfind("1-3: 通过 #1", 0) == 0) << lines[i];
    // The other process went on undisturbed.
    const int pid = std::stoi(ReadFile(dir.File("busy.pid")));
    for (int i = 0; i < 1000 && ::kill(pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(ReadFile(out).find("编程FLASH成功!"), std::string::npos) << ReadFile(out);
}

// What --port all cannot do is a usage error before any programmer is
// touched.
TEST_F(Cli, PortAllUsageErrors)
{
    WriteFile(dir.File("fw.bin"), std::string(64, '\x3C'));
    const std::string sim = "--simulate --sim-programmers 2 --chip ATMEL/ATMEGA8 --load fw.bin ";
    for (const char* args : {"--port all erase", "--port all auto verify", "--port all --port 1-2 auto",
                             "--port all --serial-next 5 auto", "--chip auto --port all auto"}) {
        const Result r = Run(sim + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("--port all"), std::string::npos) << r.err;
    }
    // Without a programmer there is nothing to run on.
    const Result r = Run("--chip ATMEL/ATMEGA8 --blank-image --port all auto");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "morsk-cli: no programmer attached\n");
}

}  // namespace
}  // namespace morsk::test
