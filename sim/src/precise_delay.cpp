/*
 * Runs callbacks from one queue sorted by deadline. at() adds to the queue and arm() sets the
 * single timerfd to the earliest entry. When that expires the notifier calls fireDue(), which
 * takes what is due, arms for the next deadline and then runs the callbacks. Without a timerfd the
 * queue stays empty and QTimers do the waiting.
 */
#include "precise_delay.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

PreciseDelay::PreciseDelay(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_LINUX
    // steady_clock is CLOCK_MONOTONIC, so its time points can be handed to the timerfd as they are.
    m_timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd >= 0) {
        m_notifier = new QSocketNotifier(m_timerFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &PreciseDelay::fireDue);
    }
#endif
}

PreciseDelay::~PreciseDelay()
{
#ifdef Q_OS_LINUX
    // The notifier must go before its descriptor is closed; left to ~QObject it would go after.
    delete m_notifier;
    if (m_timerFd >= 0)
        ::close(m_timerFd);
#endif
}

void PreciseDelay::at(Clock::time_point deadline, std::function<void()> callback)
{
    if (m_timerFd < 0) {
        // Rounding up keeps a callback from running early: 0.3 ms left waits 1 ms, and a passed
        // deadline waits 0.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        QTimer::singleShot(std::max(wait, std::chrono::milliseconds(0)), Qt::PreciseTimer, this, std::move(callback));
        return;
    }
    m_pending.emplace(deadline, std::move(callback));
    arm();
}

void PreciseDelay::fireDue()
{
#ifdef Q_OS_LINUX
    quint64 expirations = 0;
    [[maybe_unused]] const auto drained = ::read(m_timerFd, &expirations, sizeof expirations);
#endif
    // Taken off the queue before any runs: a callback may add new deadlines.
    std::vector<std::function<void()>> due;
    const Clock::time_point now = Clock::now();
    while (!m_pending.empty() && m_pending.begin()->first <= now) {
        due.push_back(std::move(m_pending.begin()->second));
        m_pending.erase(m_pending.begin());
    }
    arm();
    for (const auto &callback : due)
        callback();
}

void PreciseDelay::arm()
{
#ifdef Q_OS_LINUX
    itimerspec spec{};
    if (!m_pending.empty()) {
        const auto sinceBoot = m_pending.begin()->first.time_since_epoch();
        // Whole seconds and the rest are split: 12.5 s gives tv_sec 12 and tv_nsec 500000000.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceBoot);
        spec.it_value.tv_sec = seconds.count();
        spec.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceBoot - seconds).count();
        // An all-zero time disarms the timer; a deadline that has passed fires at once.
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
            spec.it_value.tv_nsec = 1;
    }
    ::timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &spec, nullptr);
#endif
}
