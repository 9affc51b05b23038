#include "auto_sequence.h"

#include <algorithm>
#include <cstring>

#include "chip_lock.h"
#include "chip_operations.h"
#include "text_util.h"

namespace morsk {
namespace {

// Codes "1" to "7" in this order.
const char* const kStepNames[] = {"Program", "Read", "Verify", "Blank_Check", "Erase", "Security", "Protect"};
constexpr int kStepCount = 7;

}  // namespace

std::vector<char> SequenceCodes(const char* sequence)
{
    const size_t length = std::strlen(sequence);
    const int steps = ParseStepCount(sequence);
    std::vector<char> codes;
    for (int i = 1; i <= steps; ++i)
        codes.push_back(static_cast<size_t>(i) < length ? sequence[i] : '\0');
    return codes;
}

int ParseStepCount(const char* text)
{
    return text ? std::max(HexDigitValue(text[0]), 0) : 0;
}

std::string AutoStepNames(const char* sequence)
{
    std::string names;
    for (char code : SequenceCodes(sequence))
        if (!StepName(code).empty())
            names += (names.empty() ? "" : " ") + StepName(code);
    return names;
}

bool SequenceRunsOnChip(const char* sequence)
{
    const std::vector<char> codes = SequenceCodes(sequence);
    return std::any_of(codes.begin(), codes.end(), [](char c) { return c >= '1' && c <= '7'; });
}

bool SequencePrograms(const char* sequence)
{
    const std::vector<char> codes = SequenceCodes(sequence);
    return std::find(codes.begin(), codes.end(), '1') != codes.end();
}

std::string StepName(char code)
{
    if (code >= '1' && code < '1' + kStepCount)
        return kStepNames[code - '1'];
    return {};
}

char StepCode(const std::string& name)
{
    for (int i = 0; i < kStepCount; ++i)
        if (name == kStepNames[i])
            return static_cast<char>('1' + i);
    return '0';
}

bool RunAuto(AppState& app, ProgrammerLink& link)
{
    const std::vector<char> codes = SequenceCodes(app.settings.autoSequence);
    // Unknown codes have no chip command: a sequence of only those would
    // count a chip that nothing was done to.
    if (!SequenceRunsOnChip(app.settings.autoSequence)) {
        app.Say(ReportCode::AutoEmpty);
        return false;
    }
    ChipOperations ops(app, link);
    // A verify step could not pass either: the chip has no room for it.
    const bool comparesImage = std::any_of(codes.begin(), codes.end(), [](char c) { return c == '1' || c == '3'; });
    if (comparesImage && !ops.ImageFitsChip())
        return false;  // refused before the chip was touched: nothing to count
    auto countFailure = [&app] {
        ++app.failureCount;
        app.ShowCounters();
        return false;
    };
    // Every chip is identified first, so that no step reads, writes or
    // judges an empty socket or another chip.
    ProgrammingCycle cycle(link);
    if (!ops.Begin(cycle))
        return countFailure();

    bool allOk = true;
    for (size_t i = 0; i < codes.size(); ++i) {
        const char code = codes[i];
        // The program step reads its number back unless a verify follows.
        const bool verifiedLater = std::find(codes.begin() + static_cast<long>(i), codes.end(), '3') != codes.end();
        if (app.link.cancelled)
            break;
        switch (code) {
        case '1':
            // A loaded EEPROM image carries the serial number already.
            allOk &= ops.ProgramFlashStep() &&
                     (ops.EepromLoaded() ? ops.ProgramEepromStep() : ops.WriteSerialEepromStep()) &&
                     (verifiedLater || ops.CheckSerialStep());
            break;
        case '2':
            allOk &= ops.ReadChip(ChipOperations::ReadLines::AutoStep);
            break;
        case '3':
            allOk &= ops.VerifyStep() && (ops.EepromLoaded() || ops.VerifySerialEepromStep());
            break;
        case '4':
            allOk &= ops.BlankCheckStep();
            break;
        case '5':
            allOk &= ops.EraseStep();
            break;
        default:
            break;  // the lock steps come below
        }
    }
    // A locked chip can no longer be verified or programmed: the lock
    // steps run after every other step, whatever the stored order.
    // A chip that failed a step is not locked: it stays readable and can
    // be programmed again.
    // A job's fuses go in once the image is written and checked; a chip
    // that failed keeps its fuses, as it stays unlocked.
    if (allOk && !app.link.cancelled && app.job.fuses)
        allOk &= JobFusesStep(app, link);
    const bool locks = std::any_of(codes.begin(), codes.end(), IsLockStep);
    if (locks && !allOk && !app.link.cancelled)
        app.Say(ReportCode::LockSkipped);
    for (const char code : codes)
        if (IsLockStep(code) && allOk && !app.link.cancelled)
            allOk &= LockChipStep(app, link, code);
    if (allOk && !app.link.cancelled && app.job.lock)
        allOk &= JobLockStep(app, link);
    if (app.link.cancelled) {
        ops.ReportCancelled();
        return countFailure();
    }
    cycle.Leave();
    app.Say(allOk ? ReportCode::AutoDone : ReportCode::AutoFailed);
    if (allOk)
        ++app.successCount;
    else
        ++app.failureCount;
    app.ShowCounters();
    return allOk;
}

}  // namespace morsk
