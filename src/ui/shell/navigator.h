#pragma once

#include <QStackedWidget>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <functional>

/// Completion of one pushed route; emits `done` once when the route leaves the stack.
class RouteCompletion : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void done(const QVariant &result);
};

/// The station's page stack. `push` resolves when the pushed page pops, with the result it popped with.
class Navigator : public QStackedWidget
{
    Q_OBJECT
public:
    /// Builds the page for a route; never returns nullptr (unknown names get a fallback page).
    using RouteFactory = std::function<QWidget *(const QString &name, const QVariant &argument)>;

    explicit Navigator(RouteFactory factory, QWidget *parent = nullptr);

    QCoro::Task<QVariant> push(const QString &route, const QVariant &argument = {});
    /// Replaces the top page; the replaced route completes with `resultForReplaced`.
    QCoro::Task<QVariant> replace(const QString &route, const QVariant &argument = {},
                                  const QVariant &resultForReplaced = {});
    /// Pops the top page (never the first one) and completes its route with `result`.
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

    RouteCompletion *show(const QString &route, const QVariant &argument);
    static QCoro::Task<QVariant> awaitCompletion(RouteCompletion *completion);
    void finish(Entry entry, const QVariant &result);

    RouteFactory m_factory;
    QList<Entry> m_entries;
};

/// Holder of the one navigator of the station ("navigator key").
class NavigationService
{
public:
    static Navigator *navigatorKey();
    static void setNavigator(Navigator *navigator);
};
