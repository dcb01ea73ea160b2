#pragma once

#include "ui/shell/route_names.h"
#include "ui/shell/page_context.h"

#include <QCoro/QCoroTask>
#include <QStackedWidget>
#include <QVariant>
#include <functional>

class ScanRouter;

/// Completion of one pushed route; emits `done` once when the route leaves the stack.
class RouteCompletion : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void done(const QVariant &result);
};

/// The station's page stack. `push` resolves when the pushed page leaves, with the result it left
/// with. `replace` and `close` name the page they act on: a page pushed over it meanwhile stays.
class Navigator : public QStackedWidget
{
    Q_OBJECT
public:
    /// Builds the page for a route; never returns nullptr (unknown names get a fallback page) and
    /// throws when the route refuses its argument.
    using RouteFactory = std::function<QWidget *(const PageContext &context, const QString &name,
                                                 const QVariant &argument)>;

    /// Hands `scans` on to every page it builds.
    Navigator(ScanRouter &scans, RouteFactory factory, QWidget *parent = nullptr);

    /// Builds the route's page and shows it on top; throws (`RouteArgumentError`) when the route
    /// refuses its argument, leaving the stack as it was.
    QCoro::Task<QVariant> push(const QString &route, const QVariant &argument = {});
    template<class Argument> QCoro::Task<QVariant> push(RouteName<Argument> route, const Argument &argument)
    {
        return push(QString(route), routeArgument(argument));
    }
    QCoro::Task<QVariant> push(RouteName<void> route) { return push(QString(route)); }

    /// Puts the route in `page`'s place; `page`'s route completes with `resultForReplaced`. A page
    /// that is no longer on the stack is replaced by nothing (the task completes with nothing). Throws
    /// like `push`.
    QCoro::Task<QVariant> replace(QWidget *page, const QString &route, const QVariant &argument = {},
                                  const QVariant &resultForReplaced = {});
    template<class Argument>
    QCoro::Task<QVariant> replace(QWidget *page, RouteName<Argument> route, const Argument &argument)
    {
        return replace(page, QString(route), routeArgument(argument));
    }

    /// Takes `page` off the stack (never the first one) and completes its route with `result`.
    void close(QWidget *page, const QVariant &result = {});
    /// Closes the top page.
    void pop(const QVariant &result = {});
    /// Pops every page above the first route.
    void popUntilFirst();

    int depth() const { return static_cast<int>(m_entries.size()); }
    QString currentRoute() const;
    QStringList routeNames() const;
    QWidget *currentPage() const;

Q_SIGNALS:
    void routeShown(const QString &route);

private:
    struct Entry {
        QString name;
        QWidget *page = nullptr;
        RouteCompletion *completion = nullptr;
    };

    QWidget *build(const QString &route, const QVariant &argument);
    RouteCompletion *insert(qsizetype index, const QString &route, QWidget *page);
    /// Completes with what the route leaves with; at once with nothing for no route.
    static QCoro::Task<QVariant> awaitCompletion(RouteCompletion *completion);
    void finish(Entry entry, const QVariant &result);
    qsizetype indexOf(const QWidget *page) const;
    void showTop();

    ScanRouter &m_scans;
    RouteFactory m_factory;
    QList<Entry> m_entries;
};
