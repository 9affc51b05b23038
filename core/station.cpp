/*
 * Builds the core's objects and routes start, locking, cancel and shutdown to them. Members are
 * constructed in declaration order, AppState first, then session, link, ops and backups, each
 * taking references to those before it, so that order must stay. Each operation is bracketed by
 * BeginOperation and EndOperation, which reset and report the cancel state, and RunClaimed wraps
 * that bracket in the programmer lock.
 */
#include "station.h"

namespace morsk {

Station::Station()
    : app_(std::make_unique<AppState>()), session_(*app_), link_(app_->link, app_->profile), ops_(*app_, link_),
      backups_(*app_, link_, ops_)
{
    // RequestCancel's flag reaches the link's transfers through this pointer.
    app_->link.cancel = &cancel_;
}

void Station::BeginOperation()
{
    // Clears what the previous operation left, so a stale cancel does not stop the next one.
    cancel_.store(false);
    app_->link.cancelled = false;
    app_->link.cancelReported = false;
    app_->link.chipChanged = false;
}

bool Station::EndOperation()
{
    // The refusal is reported first, cancelled or not.
    ReportOpenRefusal();
    if (!app_->link.cancelled)
        return false;
    ops_.ReportCancelled();
    return true;
}

Station::~Station()
{
    std::string ignored;
    // The error is dropped here; the session's own guard makes this call harmless after an
    // explicit Shutdown.
    Shutdown(ignored);
}

StartResult Station::StartUp(const std::string& workDir, const StartOptions& options)
{
    return morsk::StartUp(*app_, workDir, options);
}

bool Station::StartProgrammer(const ProgrammerOptions& options, std::string& error)
{
    return session_.Start(options, error);
}

bool Station::Claim(std::string& error)
{
    return session_.LockProgrammer(error);
}

void Station::Release()
{
    ReportOpenRefusal();
    session_.ReleaseProgrammer();
}

void Station::ReportOpenRefusal()
{
    const OpenRefusal& now = app_->link.refusal;
    // Only a change shows a message; a change back to None updates the record silently, so a later
    // refusal is shown again.
    if (now == reportedRefusal_)
        return;
    reportedRefusal_ = now;
    if (now.kind != LinkFailure::None)
        app_->notifier->ShowMessage(now.text, "", MessageIcon::None);
}

bool Station::RunClaimed(const std::function<bool()>& operation)
{
    std::string error;
    // When the lock fails, the operation is not run and the cancel flags are not reset.
    if (!Claim(error)) {
        app_->Say(ReportCode::ProgrammerInUse);
        app_->link.diagnostics->Write("Warning: " + error + "\n");
        return false;
    }
    BeginOperation();
    const bool ok = operation();
    // The cancel result is discarded; RunClaimed returns the operation's own result.
    EndOperation();
    Release();
    return ok;
}

bool Station::Shutdown(std::string& error)
{
    return session_.Shutdown(error);
}

}  // namespace morsk
