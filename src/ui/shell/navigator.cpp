#include "ui/shell/navigator.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>

Navigator::Navigator(RouteFactory factory, QWidget *parent)
    : QStackedWidget(parent)
    , m_factory(std::move(factory))
{
}

RouteCompletion *Navigator::show(const QString &route, const QVariant &argument)
{
    QWidget *page = m_factory(route, argument);
    auto *completion = new RouteCompletion(this);
    m_entries.append({route, page, completion});
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus(Qt::OtherFocusReason);
    Q_EMIT routeShown(route);
    return completion;
}

void Navigator::finish(Entry entry, const QVariant &result)
{
    removeWidget(entry.page);
    entry.page->deleteLater();
    // Resume the awaiting page on a clean stack, after the navigator is consistent again.
    QPointer<RouteCompletion> completion = entry.completion;
    QTimer::singleShot(0, this, [completion, result] {
        if (!completion)
            return;
        Q_EMIT completion->done(result);
        completion->deleteLater();
    });
}

QCoro::Task<QVariant> Navigator::push(const QString &route, const QVariant &argument)
{
    co_return co_await awaitCompletion(show(route, argument));
}

QCoro::Task<QVariant> Navigator::replace(const QString &route, const QVariant &argument,
                                         const QVariant &resultForReplaced)
{
    if (m_entries.isEmpty())
        co_return co_await push(route, argument);
    // The new page is built first: a route that cannot be built leaves the stack as it was.
    RouteCompletion *completion = show(route, argument);
    const Entry replaced = m_entries.takeAt(m_entries.size() - 2);
    finish(replaced, resultForReplaced);
    co_return co_await awaitCompletion(completion);
}

QCoro::Task<QVariant> Navigator::awaitCompletion(RouteCompletion *completion)
{
    // The completion is deleted right after it fires, possibly before a queued resume on it runs;
    // the result travels through a relay that lives in this coroutine until it has resumed.
    RouteCompletion relay;
    connect(completion, &RouteCompletion::done, &relay, &RouteCompletion::done);
    co_return co_await qCoro(&relay, &RouteCompletion::done);
}

void Navigator::pop(const QVariant &result)
{
    if (m_entries.size() <= 1)
        return;
    const Entry top = m_entries.takeLast();
    setCurrentWidget(m_entries.last().page);
    m_entries.last().page->setFocus(Qt::OtherFocusReason);
    finish(top, result);
    Q_EMIT routeShown(m_entries.last().name);
}

void Navigator::popUntilFirst()
{
    while (m_entries.size() > 1)
        pop();
}

QString Navigator::currentRoute() const
{
    return m_entries.isEmpty() ? QString() : m_entries.last().name;
}

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const Entry &e : m_entries)
        names << e.name;
    return names;
}

QWidget *Navigator::currentPage() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.last().page;
}

namespace {
QPointer<Navigator> &navigatorSlot()
{
    static QPointer<Navigator> navigator;
    return navigator;
}
} // namespace

Navigator *NavigationService::navigatorKey() { return navigatorSlot(); }
void NavigationService::setNavigator(Navigator *navigator) { navigatorSlot() = navigator; }
