/*
 * Maps a link failure to its status line, sleeps for the link's waits, and closes the held device
 * handle.
 */
#include "link_state.h"

#include <chrono>
#include <thread>

namespace morsk {

Report LinkFailureLine(LinkFailure failure)
{
    switch (failure) {
    case LinkFailure::NotFound: return ReportCode::NoProgrammer;
    case LinkFailure::AccessDenied: return ReportCode::NoAccessToProgrammer;
    case LinkFailure::CannotOpen: return ReportCode::ProgrammerCannotOpen;
    case LinkFailure::NoAnswer: return ReportCode::ProgrammerNoAnswer;
    case LinkFailure::None: break;
    }
    // None, and any value outside the switch, gives a Note with empty text.
    return {ReportCode::Note, {""}};
}

void SleepMilliseconds(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CloseLink(LinkState& state)
{
    if (state.backend && state.handleHeld)
        state.backend->Close(state.handle);
    // Cleared even without a backend, so a later CloseLink never closes the same handle twice.
    state.handleHeld = false;
    state.handle = 0;
}

}  // namespace morsk
