// The busy rules of a window while an operation runs on a worker thread
// (RunOffThread): the window thread goes on handling its events (paint,
// expose, move, resize, the desktop's liveness check, the accessibility
// bus), user input to the guarded windows is dropped, not queued, and a
// close request waits until the run ends. Message boxes the operation asks
// for are windows of their own and work normally.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace morsk {

class BusyFilter : public QObject {
    Q_OBJECT
public:
    explicit BusyFilter(QObject* parent = nullptr);

    bool busy() const { return depth_ > 0; }

    // Called by the guarded window's close handler: during a run the close
    // is refused and done once the run has ended.
    bool DeferClose(QWidget* window);

    // Input to this widget still reaches it during a run: the cancel
    // button, the one control that must work then.
    void LetThrough(QWidget* widget) { through_ = widget; }

    // How many input events were dropped (for tests and diagnostics).
    int dropped() const { return dropped_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class BusyGuard;
    void Begin(std::vector<QWidget*> windows);
    void End();

    int depth_ = 0;
    int dropped_ = 0;
    std::vector<QPointer<QWidget>> windows_;
    QPointer<QWidget> closePending_;
    QPointer<QWidget> through_;
};

// Runs `job` on a thread of its own while the calling (window) thread
// handles its events; returns when the job has ended and every call it
// handed over (ToWindowThread) has run.
void RunOffThread(const std::function<void()>& job);

// From a job's worker thread: `call` runs on the window thread soon, in
// the order handed over; with `wait` this returns once it has run (a
// message box the operation shows). On the window thread itself, or on a
// thread no RunOffThread started, `call` runs at once.
void ToWindowThread(std::function<void()> call, bool wait = false);

// One operation's run; nests.
class BusyGuard {
public:
    BusyGuard(BusyFilter& filter, std::vector<QWidget*> windows);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    BusyFilter& filter_;
};

}  // namespace morsk
