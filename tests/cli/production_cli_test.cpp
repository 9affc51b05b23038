// Serial numbers, the production log and the watch, as a production line
// runs them: several morsk-cli processes at once, chips going in and out.
#include <signal.h>

#include <chrono>
#include <set>
#include <thread>

#include "cli_runner.h"

namespace morsk::test {
namespace {

// Eight programmers, eight processes at once: eight different numbers, no
// gap, and eight whole log lines.
TEST_F(Cli, EightParallelRunsGetEightNumbersAndEightLogLines)
{
    WriteFile(dir.File("setup.ini"), "[SETUP]\nAUTO=3513\n[SERIAL]\nEnabled=1\nMemory=EEPROM\nAddress=0x10\nSize=4\n"
                                     "Format=bin-be\nNext=1000\n[LOG]\nFile=line.csv\n");
    WriteFile(dir.File("fw.bin"), std::string(2048, '\x3C'));
    std::string all;
    for (int i = 1; i <= 8; ++i)
        all += "(" + Command("--simulate --sim-programmers 8 --port 1-" + std::to_string(i) +
                                 " --sim-state chip.state --chip ATMEL/ATMEGA8 --load fw.bin auto",
                             "run" + std::to_string(i)) +
               ") & ";
    ASSERT_EQ(std::system((all + "wait").c_str()), 0);

    std::set<std::string> numbers, ports;
    for (int i = 1; i <= 8; ++i) {
        const std::string out = ReadFile(dir.File("run" + std::to_string(i) + ".out"));
        EXPECT_NE(out.find("自动已完成!"), std::string::npos) << out;
        numbers.insert(out.substr(out.rfind("序列号: ") + std::string("序列号: ").size(), 4));
    }
    EXPECT_EQ(numbers, (std::set<std::string>{"1000", "1001", "1002", "1003", "1004", "1005", "1006", "1007"}));
    EXPECT_NE(ReadFile(dir.File("setup.ini")).find("Next=1008"), std::string::npos);

    const std::vector<std::string> log = Lines(ReadFile(dir.File("line.csv")));
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log[0], "time,host,port,chip,signature,file,checksum,steps,result,serial,duration_ms,code,job");
    std::set<std::string> logged;
    for (size_t i = 1; i < log.size(); ++i) {
        // The job column is empty without a job: getline drops the last field.
        const std::vector<std::string> f = Fields(log[i]);
        ASSERT_EQ(f.size(), 12u) << log[i];
        EXPECT_EQ(f[0].size(), std::string("2026-12-11T10:00:00+01:00").size()) << f[0];
        EXPECT_EQ(f[3], "ATMEL/ATMEGA8");
        EXPECT_EQ(f[4], "1E 93 07");
        EXPECT_EQ(f[5], "fw.bin");
        EXPECT_EQ(f[7], "auto: Erase Program Verify");
        EXPECT_EQ(f[8], "ok");
        EXPECT_EQ(f[11], "ok");
        ports.insert(f[2]);
        logged.insert(f[9]);
    }
    EXPECT_EQ(logged, numbers);
    EXPECT_EQ(ports.size(), 8u);

    // The chips carry their numbers, big-endian at 0x10 of the EEPROM.
    const std::string state = ReadFile(dir.File("chip.state.1-3"));
    EXPECT_NE(state.find("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000003E"), std::string::npos);

    // A failed call logs its first failure line and gives its number back.
    Result r = Run("--simulate --sim-chip none --chip ATMEL/ATMEGA8 --load fw.bin auto");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("序列号 1008 没有写入器件, 留给下一个"), std::string::npos) << r.out;
    EXPECT_EQ(Fields(Lines(ReadFile(dir.File("line.csv"))).back())[8], "找不到器件!");
    EXPECT_NE(ReadFile(dir.File("setup.ini")).find("Next=1008"), std::string::npos);
    // --serial-next for one call leaves the counter alone; --no-serial writes none.
    r = Run("--simulate --chip ATMEL/ATMEGA8 --load fw.bin --serial-next 5 program");
    EXPECT_NE(r.out.find("序列号: 5\n"), std::string::npos) << r.out;
    EXPECT_NE(ReadFile(dir.File("setup.ini")).find("Next=1008"), std::string::npos);
    r = Run("--simulate --chip ATMEL/ATMEGA8 --load fw.bin --no-serial program");
    EXPECT_EQ(r.out.find("序列号"), std::string::npos) << r.out;
    // --serial-next does not reuse a number that the log names as written.
    r = Run("--simulate --chip ATMEL/ATMEGA8 --load fw.bin --serial-next 1001 program");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.err.find("--serial-next 1001: the production log"), std::string::npos) << r.err;
    // One call, one number: two programming commands would write it twice.
    for (const char* twice : {"auto auto", "erase program verify program", "program auto"}) {
        r = Run(std::string("--simulate --chip ATMEL/ATMEGA8 --load fw.bin ") + twice);
        EXPECT_EQ(r.status, 2) << twice;
        EXPECT_EQ(r.out, "") << twice;
        EXPECT_NE(r.err.find("with serial numbers on, a call programs once"), std::string::npos) << r.err;
    }
    EXPECT_NE(ReadFile(dir.File("setup.ini")).find("Next=1008"), std::string::npos);
    r = Run("--simulate --chip ATMEL/ATMEGA8 --load fw.bin --no-serial program program");
    EXPECT_EQ(r.status, 0) << r.err;
}

// A number at 0x0 over the image's blank placeholder: erase, program and
// verify as three calls (three buttons) all pass. Over image data it is
// refused before the chip is touched; enabled without an address, the
// settings are refused.
TEST_F(Cli, ASerialNumberGoesOnlyWhereTheImageLeftRoom)
{
    WriteFile(dir.File("setup.ini"), "[SERIAL]\nEnabled=1\nAddress=0x0\nNext=68\n");
    WriteFile(dir.File("fw.bin"), std::string(4, '\xFF') + std::string(600, '\x3C'));
    const std::string sim = "--simulate --sim-state chip.state --chip ATMEL/ATMEGA8 --load fw.bin ";
    for (const char* step : {"erase", "program", "verify"}) {
        const Result r = Run(sim + step);
        EXPECT_EQ(r.status, 0) << step << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "") << step;
    }
    EXPECT_NE(ReadFile(dir.File("setup.ini")).find("Next=69\n"), std::string::npos);
    EXPECT_NE(ReadFile(dir.File("chip.state")).find("44000000"), std::string::npos);

    WriteFile(dir.File("fw.bin"), std::string(600, '\x3C'));
    Result r = Run(sim + "erase program");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("序列号的位置上已有映像数据: 0x0000\n没有写入任何数据!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("擦除芯片"), std::string::npos) << r.out;
    EXPECT_NE(ReadFile(dir.File("setup.ini")).find("Next=69\n"), std::string::npos);

    WriteFile(dir.File("setup.ini"), "[SERIAL]\nEnabled=1\nNext=68\n");
    r = Run(sim + "program");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "morsk-cli: ./setup.ini: [SERIAL] Enabled=1: 没有 Address, 请指定序列号写在哪里\n");
    r = Run(sim + "--lang en program");
    EXPECT_EQ(r.err, "morsk-cli: ./setup.ini: [SERIAL] Enabled=1: no Address: say where the number goes\n");
}

// Chips going in and out of the socket: each matching chip is programmed
// exactly once, however long it stays in; a wrong chip is skipped; SIGTERM
// ends the station cleanly.
TEST_F(Cli, TheWatchProgramsEachInsertedChipOnce)
{
    WriteFile(dir.File("setup.ini"), "[SETUP]\nAUTO=3513\n[SERIAL]\nEnabled=1\nAddress=0x1FFC\nNext=1\n"
                                     "[LOG]\nFile=line.csv\n");
    WriteFile(dir.File("fw.bin"), std::string(2048, '\x3C'));
    const std::string socket = dir.File("socket");
    const std::string command =
        "(" + Command("--simulate --sim-socket socket --chip ATMEL/ATMEGA8 --load fw.bin watch") + ") & echo $! > '" + dir.File("watch.pid") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = dir.File("cli.out");
    ASSERT_TRUE(WaitFor(out, "等待器件..."));

    WriteFile(socket, "random");  // a chip with old contents
    ASSERT_TRUE(WaitFor(out, "通过 #1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // left in for several polls
    std::remove(socket.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    WriteFile(socket, "ATMEGA16");
    ASSERT_TRUE(WaitFor(out, "不是所选的器件"));
    std::remove(socket.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    WriteFile(socket, "");
    ASSERT_TRUE(WaitFor(out, "通过 #2"));

    const int pid = std::stoi(ReadFile(dir.File("watch.pid")));
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(WaitFor(out, "已停止"));
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(::kill(pid, 0), 0) << "the watch did not end";

    const std::vector<std::string> lines = Lines(ReadFile(out));
    ASSERT_EQ(lines.size(), 5u) << ReadFile(out);
    EXPECT_EQ(lines[1].substr(0, lines[1].find(" (")), "通过 #1 ATMEL/ATMEGA8 序列号: 1");
    EXPECT_EQ(lines[2], "不是所选的器件, 没有编程: 器件ID:1E 94 03 (ATMEL/ATMEGA16)");
    EXPECT_EQ(lines[3].substr(0, lines[3].find(" (")), "通过 #2 ATMEL/ATMEGA8 序列号: 2");
    EXPECT_EQ(lines[4], "已停止: 成功 2, 失败 0");
    EXPECT_EQ(ReadFile(dir.File("cli.err")), "");
    EXPECT_EQ(Lines(ReadFile(dir.File("line.csv"))).size(), 3u);  // header and two chips
    EXPECT_NE(ReadFile(dir.File("setup.ini")).find("Next=3"), std::string::npos);
}

// A watch, or a run with a log, that could only fail is refused before a
// chip is touched: a sequence without a step, a log that cannot be written.
TEST_F(Cli, RunsThatCouldOnlyFailAreRefusedFirst)
{
    WriteFile(dir.File("fw.bin"), std::string(2048, '\x3C'));
    Result r = Run("--simulate --sim-state chip.state --chip ATMEL/ATMEGA8 --load fw.bin --log line.csv watch");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "自动烧录步骤为空! 请用\"编辑自动烧录\"添加步骤\n");
    EXPECT_EQ(ReadFile(dir.File("line.csv")), "");  // no line: no chip was counted

    r = Run("--simulate --sim-state other.state --chip ATMEL/ATMEGA8 --load fw.bin --log no/such/folder/line.csv "
            "erase program");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("生产记录写入失败!: 不能打开 no/such/folder/line.csv"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("other.state")));  // never driven
}

// A failed chip makes the session's exit status 1, whatever follows.
TEST_F(Cli, TheWatchExitsWithFailureAfterAFailedChip)
{
    WriteFile(dir.File("setup.ini"), "[SETUP]\nAUTO=213\n");  // program, verify: no erase
    WriteFile(dir.File("fw.bin"), std::string(2048, '\x3C'));
    WriteFile(dir.File("socket"), "random");  // old contents: its verify fails
    const std::string script = "(" + Command("--simulate --sim-socket socket --chip ATMEL/ATMEGA8 --load fw.bin watch") +
                               ") & pid=$!; for i in $(seq 1 2000); do grep -q '已停止\\|#1' '" + dir.File("cli.out") +
                               "' 2> /dev/null && break; sleep 0.01; done; kill -TERM $pid; wait $pid";
    const int raw = std::system(script.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::vector<std::string> lines = Lines(ReadFile(dir.File("cli.out")));
    ASSERT_EQ(lines.size(), 3u) << ReadFile(dir.File("cli.out"));
    EXPECT_EQ(lines[1].substr(0, lines[1].find(" (")), "失败 #1 ATMEL/ATMEGA8: 效验器件失败!");
    EXPECT_EQ(lines[2], "已停止: 成功 0, 失败 1");

    // In English every line is English, and so is the log's text; its
    // code is the same in both.
    std::remove(dir.File("cli.out").c_str());
    const std::string english = "(" + Command("--lang en --log line.csv --simulate --sim-socket socket "
                                              "--chip ATMEL/ATMEGA8 --load fw.bin watch") +
                                ") & pid=$!; for i in $(seq 1 2000); do grep -q 'Stopped\\|#1' '" +
                                dir.File("cli.out") + "' 2> /dev/null && break; sleep 0.01; done; kill -TERM $pid; wait $pid";
    ASSERT_TRUE(WIFEXITED(std::system(english.c_str())));
    const std::vector<std::string> en = Lines(ReadFile(dir.File("cli.out")));
    ASSERT_EQ(en.size(), 3u) << ReadFile(dir.File("cli.out"));
    EXPECT_EQ(en[1].substr(0, en[1].find(" (")), "FAIL #1 ATMEL/ATMEGA8: Verify failed!");
    for (const std::string& line : en)
        EXPECT_EQ(line.find_first_of("\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEF"), std::string::npos) << line;
    const std::vector<std::string> log = Lines(ReadFile(dir.File("line.csv")));
    ASSERT_EQ(log.size(), 2u);
    const std::vector<std::string> f = Fields(log[1]);
    ASSERT_EQ(f.size(), 12u) << log[1];
    EXPECT_EQ(f[8], "Verify failed!");
    EXPECT_EQ(f[11], "verify_failed");
}

}  // namespace
}  // namespace morsk::test
