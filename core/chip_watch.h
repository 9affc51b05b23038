// The production station: polls the programmer for a chip, runs the auto
// sequence once on each chip of the selected kind that goes in, and waits
// for it to come out before arming again, so that no chip is programmed
// twice. The poll only enters programming mode, reads the signature and
// leaves; it never writes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "production_run.h"
#include "signature.h"
#include "station.h"

namespace morsk {

// About three polls a second.
inline constexpr unsigned kWatchPollMs = 333;

struct WatchEvent {
    enum class Kind {
        None,            // nothing changed
        Passed,          // a chip was programmed and every step succeeded
        Failed,          // a chip's run failed; `failure` says how
        WrongChip,       // a chip of another kind: not programmed
        Removed,         // the chip came out: armed again
        ProgrammerLost,  // the programmer stopped answering
        ProgrammerBack,
    };
    Kind kind = Kind::None;
    int chip = 0;  // how many chips this station has run, this one included
    std::optional<uint64_t> serial;
    std::string signature;  // "1E 93 07"
    std::optional<Report> failure;  // Failed: the run's first failure
    std::vector<std::string> chips;  // WrongChip: the chips of the list with that signature
    long long milliseconds = 0;
};

class ChipWatch {
public:
    ChipWatch(Station& station, ProductionOptions& options);

    // One poll, and at most one auto run.
    WatchEvent Poll();
    // One auto run on the chip in the socket, whatever it is (the run
    // checks it), without a poll: a gang's auto. `signature` is for the
    // event only ("1E 93 07"; may be empty).
    WatchEvent RunChip(const std::string& signature);
    // Called with the chip's number just before its auto run starts, so
    // that the caller can say that a chip is being written.
    std::function<void(int chip)> onRunStart;
    bool armed() const { return armed_; }

private:
    enum class Probe { NoProgrammer, Empty, Chip };
    Probe ProbeSocket(Signature& signature);

    Station& station_;
    ProductionOptions& options_;
    bool armed_ = true;
    bool programmerLost_ = false;
    int chips_ = 0;
};

// "通过 #3 ATMEL/ATMEGA8 序列号: 42 (2114 ms)": one line per event that
// A person should see; none for the others.
std::optional<Report> WatchLine(const WatchEvent& event, const AppState& app);

}  // namespace morsk
