// The list logic of the auto sequence's editor: offered and chosen steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "auto_sequence.h"

namespace morsk {

// Why "Security" and "Protect" stay at the end of the chosen list.
inline constexpr char kLockStepLastNote[] = "加密步骤总在最后进行: 加密后的器件不能再编程和效验";

class AutoEditorModel {
public:
    // Fills both lists: the offered steps for the family and the stored
    // sequence's steps (codes that are not "1".."7" are left out), the
    // lock steps ("Security", "Protect") last, since a run locks last.
    void Open(uint8_t family, const char* sequence);
    // Appends offered step `offeredIndex` while room remains, a step other
    // than a lock step before the lock steps; an index that selects
    // nothing appends nothing.
    bool Add(int offeredIndex);
    void AddAll();
    void Delete(int chosenIndex);
    void DeleteAll();
    // "%X" of the count, then the codes.
    std::string BuildSequence() const;

    const std::vector<std::string>& offered() const { return offered_; }
    const std::vector<std::string>& chosen() const { return chosen_; }

    // The editor's note for a step: kLockStepLastNote for a lock step.
    static std::string NoteFor(const std::string& step);

private:
    void Append(const std::string& step);

    std::vector<std::string> offered_;
    std::vector<std::string> chosen_;
};

}  // namespace morsk
