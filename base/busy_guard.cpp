/*
 * Keeps windows painting but closed to input while an operation runs on a worker thread. BusyGuard
 * brackets a run, BusyFilter drops user input aimed at the guarded windows and postpones their
 * close, and RunOffThread spins a local event loop until the worker ends. Calls handed over with
 * ToWindowThread pass through a Handover queue that the window thread drains from a timer.
 */
#include "busy_guard.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace morsk {
namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

}  // namespace

BusyFilter::BusyFilter(QObject* parent) : QObject(parent)
{
    // An application-wide filter sees events for every widget before they arrive, so one filter
    // covers all guarded windows.
    qApp->installEventFilter(this);
}

bool BusyFilter::DeferClose(QWidget* window)
{
    // When idle, false lets the caller close at once; during a run only the last window asked for
    // is remembered.
    if (!busy())
        return false;
    closePending_ = window;
    return true;
}

bool BusyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!busy() || !IsUserInput(event->type()) || !watched->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    if (through_ && (widget == through_ || through_->isAncestorOf(widget)))
        return false;
    // Input is dropped only in the guarded top-level windows; any other window, such as a message
    // box, still gets it.
    const QWidget* top = widget->window();
    for (const QPointer<QWidget>& w : windows_) {
        if (w && w == top) {
            ++dropped_;
            return true;
        }
    }
    return false;
}

void BusyFilter::Begin(std::vector<QWidget*> windows)
{
    // Only the outermost Begin picks the windows; a nested guard's list is ignored.
    if (depth_++ == 0) {
        windows_.assign(windows.begin(), windows.end());
        for (QWidget* w : windows)
            w->setCursor(Qt::BusyCursor);
    }
}

void BusyFilter::End()
{
    if (--depth_ > 0)
        return;
    for (const QPointer<QWidget>& w : windows_)
        if (w)
            w->unsetCursor();
    windows_.clear();
    // The close is queued with the window as context and the pointer rechecked, so a window
    // destroyed meanwhile is not touched.
    if (QPointer<QWidget> window = closePending_) {
        closePending_ = nullptr;
        // After the handler that ran the operation has returned.
        QTimer::singleShot(0, window, [window] {
            if (window)
                window->close();
        });
    }
}

namespace {

// What a worker hands to the window thread. Only standard locks pass
// anything between the threads (so that ThreadSanitizer sees every hand
// over); the window thread collects the calls from its own timer.
class Handover {
public:
    void Post(std::function<void()> call, bool wait)
    {
        std::unique_lock lock(mutex_);
        // Calls run in order and done_ counts finished ones, so done_ >= ticket means this call
        // and every earlier one have run: the third post waits for done_ to reach 3.
        const uint64_t ticket = ++posted_;
        calls_.push_back(std::move(call));
        if (wait)
            ran_.wait(lock, [&] { return done_ >= ticket; });
    }
    void Finish()
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    // On the window thread: runs what has been handed over; true once the
    // job has ended and nothing is left.
    bool RunPending()
    {
        for (;;) {
            std::function<void()> call;
            {
                const std::lock_guard lock(mutex_);
                // finished_ is read under the same lock that saw the queue empty, so true comes
                // only after every call posted before Finish has run.
                if (calls_.empty())
                    return finished_;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            // Runs without the lock, so the worker can keep posting meanwhile.
            call();
            {
                const std::lock_guard lock(mutex_);
                ++done_;
            }
            ran_.notify_all();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable ran_;
    std::deque<std::function<void()>> calls_;
    uint64_t posted_ = 0;
    uint64_t done_ = 0;
    bool finished_ = false;
};

thread_local Handover* tCurrentHandover = nullptr;

// How often the window thread looks for handed-over calls: well inside
// the 100 ms a person notices.
constexpr int kHandoverPollMs = 10;

}  // namespace

void RunOffThread(const std::function<void()>& job)
{
    Handover handover;
    std::thread worker([&] {
        // Only the worker sets this, which is how ToWindowThread tells a job's thread from any
        // other.
        tCurrentHandover = &handover;
        job();
        tCurrentHandover = nullptr;
        handover.Finish();
    });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kHandoverPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (handover.RunPending())
            loop.quit();
    });
    poll.start();
    loop.exec();
    poll.stop();
    worker.join();
    // Drains anything still queued after the join.
    handover.RunPending();
}

void ToWindowThread(std::function<void()> call, bool wait)
{
    if (Handover* handover = tCurrentHandover)
        handover->Post(std::move(call), wait);
    else
        call();
}

BusyGuard::BusyGuard(BusyFilter& filter, std::vector<QWidget*> windows) : filter_(filter)
{
    filter_.Begin(std::move(windows));
}

BusyGuard::~BusyGuard()
{
    filter_.End();
}

}  // namespace morsk
