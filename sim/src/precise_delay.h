#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <map>

class QSocketNotifier;

/// Runs callbacks at a deadline, to within a few tens of microseconds. A QTimer rounds its wait up
/// to whole milliseconds, so a 50 ms latency fault answered 50.3 to 51 ms after the request, and
/// answers due a fraction of a millisecond apart went out together. On Linux the deadlines share
/// one timerfd; elsewhere they fall back to precise QTimers.
class PreciseDelay : public QObject
{
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    explicit PreciseDelay(QObject *parent = nullptr);
    ~PreciseDelay() override;

    /// Calls `callback` at `deadline` (on the next pass of the event loop when it has passed).
    /// Callbacks still waiting when this object goes are dropped.
    void at(Clock::time_point deadline, std::function<void()> callback);

private:
    void fireDue();
    void arm();

    std::multimap<Clock::time_point, std::function<void()>> m_pending;
    int m_timerFd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
