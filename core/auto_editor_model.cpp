/*
 * Keeps the two lists of the auto-sequence editor. Open rebuilds the offered steps (codes 1 to 5,
 * then 6 for AVR or 7 otherwise) and the chosen steps from a stored sequence. Open and Append keep
 * lock steps after all other chosen steps. BuildSequence turns the chosen list into a hex count
 * followed by each step's code.
 */
#include "auto_editor_model.h"

#include <algorithm>

#include "chip_lock.h"
#include "chip_profile.h"
#include "text_util.h"

namespace morsk {

void AutoEditorModel::Open(uint8_t family, const char* sequence)
{
    // The five common steps, then the family's own sixth.
    offered_.clear();
    for (char code = '1'; code <= '5'; ++code)
        offered_.push_back(StepName(code));
    offered_.push_back(family == kFamilyAvr ? StepName('6') : StepName('7'));
    chosen_.clear();
    for (const char code : SequenceCodes(sequence)) {
        const std::string name = StepName(code);
        if (!name.empty())
            chosen_.push_back(name);
    }
    // A stable partition keeps the stored order within the non-lock and lock groups.
    std::stable_partition(chosen_.begin(), chosen_.end(),
                          [](const std::string& step) { return !IsLockStep(StepCode(step)); });
}

void AutoEditorModel::Append(const std::string& step)
{
    if (IsLockStep(StepCode(step))) {
        chosen_.push_back(step);
        return;
    }
    // When there is no lock step, firstLock is end(), so the step is simply appended.
    const auto firstLock = std::find_if(chosen_.begin(), chosen_.end(),
                                        [](const std::string& s) { return IsLockStep(StepCode(s)); });
    chosen_.insert(firstLock, step);
}

std::string AutoEditorModel::NoteFor(const std::string& step)
{
    return IsLockStep(StepCode(step)) ? kLockStepLastNote : "";
}

bool AutoEditorModel::Add(int offeredIndex)
{
    if (offeredIndex < 0 || static_cast<size_t>(offeredIndex) >= offered_.size() ||
        chosen_.size() >= kMaxAutoSteps)
        return false;
    Append(offered_[static_cast<size_t>(offeredIndex)]);
    return true;
}

void AutoEditorModel::AddAll()
{
    // Once the limit is reached, the remaining offered steps are skipped.
    for (const std::string& step : offered_)
        if (chosen_.size() < kMaxAutoSteps)
            Append(step);
}

void AutoEditorModel::Delete(int chosenIndex)
{
    if (chosenIndex >= 0 && static_cast<size_t>(chosenIndex) < chosen_.size())
        chosen_.erase(chosen_.begin() + chosenIndex);
}

void AutoEditorModel::DeleteAll()
{
    chosen_.clear();
}

std::string AutoEditorModel::BuildSequence() const
{
    // For example, three steps with codes 1, 2 and 6 give "3126".
    std::string text = Format("%X", static_cast<unsigned>(chosen_.size()));
    for (const std::string& step : chosen_)
        text += StepCode(step);
    return text;
}

}  // namespace morsk
