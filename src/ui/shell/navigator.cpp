#include "ui/shell/navigator.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>

Navigator::Navigator(ScanRouter &scans, RouteFactory factory, QWidget *parent)
    : QStackedWidget(parent)
    , m_scans(scans)
    , m_factory(std::move(factory))
{
}

QWidget *Navigator::build(const QString &route, const QVariant &argument)
{
    return m_factory(PageContext{*this, m_scans}, route, argument);
}

RouteCompletion *Navigator::insert(qsizetype index, const QString &route, QWidget *page)
{
    auto *completion = new RouteCompletion(this);
    m_entries.insert(index, {route, page, completion});
    addWidget(page);
    return completion;
}

void Navigator::showTop()
{
    QWidget *top = m_entries.last().page;
    setCurrentWidget(top);
    top->setFocus(Qt::OtherFocusReason);
    Q_EMIT routeShown(m_entries.last().name);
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

qsizetype Navigator::indexOf(const QWidget *page) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).page == page)
            return i;
    }
    return -1;
}

// Not coroutines: a route that refuses its argument throws right here, at the call that opened it.
QCoro::Task<QVariant> Navigator::push(const QString &route, const QVariant &argument)
{
    QWidget *page = build(route, argument);
    RouteCompletion *completion = insert(m_entries.size(), route, page);
    showTop();
    return awaitCompletion(completion);
}

QCoro::Task<QVariant> Navigator::replace(QWidget *page, const QString &route, const QVariant &argument,
                                         const QVariant &resultForReplaced)
{
    if (indexOf(page) < 0)
        return awaitCompletion(nullptr);
    // The new page is built first: a route that cannot be built leaves the stack as it was.
    QWidget *replacement = build(route, argument);
    const qsizetype index = indexOf(page);
    const bool wasOnTop = index == m_entries.size() - 1;
    RouteCompletion *completion = insert(index + 1, route, replacement);
    const Entry replaced = m_entries.takeAt(index);
    finish(replaced, resultForReplaced);
    if (wasOnTop)
        showTop();
    return awaitCompletion(completion);
}

QCoro::Task<QVariant> Navigator::awaitCompletion(RouteCompletion *completion)
{
    if (!completion)
        co_return QVariant();
    // The completion is deleted right after it fires, possibly before a queued resume on it runs;
    // the result travels through a relay that lives in this coroutine until it has resumed.
    RouteCompletion relay;
    connect(completion, &RouteCompletion::done, &relay, &RouteCompletion::done);
    co_return co_await qCoro(&relay, &RouteCompletion::done);
}

void Navigator::close(QWidget *page, const QVariant &result)
{
    const qsizetype index = indexOf(page);
    if (index <= 0)
        return;
    const bool wasOnTop = index == m_entries.size() - 1;
    const Entry closed = m_entries.takeAt(index);
    finish(closed, result);
    if (wasOnTop)
        showTop();
}

void Navigator::pop(const QVariant &result)
{
    close(currentPage(), result);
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
