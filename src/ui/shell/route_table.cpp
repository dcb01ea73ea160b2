/*
 * Keeps one entry per route name, a builder paired with a test of the argument, and runs the test
 * before the builder. The ways to register a route all end in addEntry, so build treats them
 * alike.
 */
#include "ui/shell/route_table.h"

#include <QtGlobal>

void RouteTable::addEntry(const QString &name, Build build, Accepts accepts)
{
    // Inserting under a name already present replaces its entry, so the last registration wins.
    m_entries.insert(name, Entry{std::move(build), std::move(accepts)});
}

void RouteTable::add(RouteName<void> route, std::function<QWidget *(const PageContext &)> build)
{
    addEntry(QString(route), [build](const PageContext &context, const QVariant &) { return build(context); },
             [](const QVariant &argument) { return !argument.isValid(); });
}

void RouteTable::addChecked(const QString &name, std::function<bool(const QVariant &)> accepts,
                            std::function<QWidget *(const PageContext &, const QVariant &)> build)
{
    addEntry(name, std::move(build), std::move(accepts));
}

QString RouteTable::refusalText(const QString &name, const QVariant &argument)
{
    return name + QStringLiteral(" cannot take ")
           + (argument.isValid() ? QString::fromLatin1(argument.typeName()) : QStringLiteral("nothing"));
}

QWidget *RouteTable::build(const PageContext &context, const QString &name, const QVariant &argument) const
{
    const auto entry = m_entries.constFind(name);
    if (entry == m_entries.constEnd())
        return nullptr;
    // With asserts on, a refused argument ends the program here; with them compiled out the throw
    // leaves before the builder runs.
    if (!entry->accepts(argument)) {
        const QString refusal = refusalText(name, argument);
        Q_ASSERT_X(false, "RouteTable::build", qPrintable(refusal));
        throw RouteArgumentError(refusal);
    }
    return entry->build(context, argument);
}
