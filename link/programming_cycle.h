// One programming cycle: entered on construction (open, connect, family,
// enable), left on destruction (disconnect), whichever way the operation
// ends. Whether it could be entered is a value, not a message.
#pragma once

#include "programmer_link.h"

namespace morsk {

enum class CycleError {
    None,
    NoProgrammer,  // not found, no access, or cannot be opened
    NoAnswer,      // found, but programming could not be enabled
};

class ProgrammingCycle {
public:
    explicit ProgrammingCycle(ProgrammerLink& link) : link_(link)
    {
        entered_ = link_.EnterProgramming() == 1;
        if (!entered_)
            error_ = link_.state().lastFailure == LinkFailure::NoAnswer ? CycleError::NoAnswer
                                                                         : CycleError::NoProgrammer;
    }
    ~ProgrammingCycle() { Leave(); }
    ProgrammingCycle(const ProgrammingCycle&) = delete;
    ProgrammingCycle& operator=(const ProgrammingCycle&) = delete;

    bool entered() const { return entered_; }
    CycleError error() const { return error_; }
    ProgrammerLink& link() { return link_; }

    // Leaves now, for a status line that must come after it; once only
    // (a cancel report may have left already).
    void Leave()
    {
        if (entered_)
            link_.LeaveProgramming();
        entered_ = false;
    }

private:
    ProgrammerLink& link_;
    bool entered_ = false;
    CycleError error_ = CycleError::None;
};

}  // namespace morsk
