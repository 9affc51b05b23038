// The auto sequence: a count digit and up to 15 step codes, run with one
// button for production batches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app_state.h"
#include "programmer_link.h"

namespace morsk {

inline constexpr int kMaxAutoSteps = 15;

// The first character as one hexadecimal digit; 0 for anything else.
int ParseStepCount(const char* text);

// The step codes of a stored sequence in order: as many as its count digit
// says, '\0' where the text ends early.
std::vector<char> SequenceCodes(const char* sequence);

// The sequence holds a step with a chip command; a run of one without
// would count a chip that nothing was done to.
bool SequenceRunsOnChip(const char* sequence);

// "Erase Program Verify": the names of a stored sequence's steps.
std::string AutoStepNames(const char* sequence);

// The sequence has a Program step: it writes the images to the chip.
bool SequencePrograms(const char* sequence);

// The editor's name of a step code "1".."7"; empty for anything else.
std::string StepName(char code);
// The code of a step name; '0' for a name that is none of them.
char StepCode(const std::string& name);

// One run of the stored sequence. A run counts as a success only when it
// reached its end and every step it performed succeeded; every other run
// counts as a failure. Both counters are shown at the end. A sequence with
// no chip step runs nothing and counts nothing; nor does one that would
// program images the chip cannot hold.
bool RunAuto(AppState& app, ProgrammerLink& link);

}  // namespace morsk
