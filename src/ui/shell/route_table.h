#pragma once

#include "ui/shell/route_names.h"
#include "core/base/station_exception.h"
#include "ui/shell/page_context.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <type_traits>

class QWidget;

/// A route opened with an argument of a kind its page does not take: a fault of the code that
/// opened it. The navigator leaves its stack as it was.
class RouteArgumentError : public StationException
{
public:
    using StationException::StationException;
};

/// The station's routes: each name with the kind of argument it takes and how its page is built.
/// An argument of the wrong kind stops a debug build where the route is opened; a release build
/// logs it and refuses the route (`RouteArgumentError`), never builds a page with it.
class RouteTable
{
public:
    /// A page built from a route without argument.
    void add(RouteName<void> route, std::function<QWidget *(const PageContext &)> build);
    /// A page built from a route whose argument is `Argument` (a left-out optional one comes as nothing).
    template<class Argument>
    void add(RouteName<Argument> route, std::function<QWidget *(const PageContext &, const Argument &)> build)
    {
        addEntry(QString(route), [build](const PageContext &context, const QVariant &argument) {
            return build(context, argumentOf<Argument>(argument));
        }, acceptsKind<Argument>());
    }
    /// A route whose argument is checked by the page itself (`accepts` tells which values it takes).
    void addChecked(const QString &name, std::function<bool(const QVariant &)> accepts,
                    std::function<QWidget *(const PageContext &, const QVariant &)> build);

    bool contains(const QString &name) const { return m_entries.contains(name); }
    /// The page for a known route; nullptr for a name the table does not know.
    QWidget *build(const PageContext &context, const QString &name, const QVariant &argument) const;

    /// The route refusal's text ("<route> takes <kind>, not <kind>").
    static QString refusalText(const QString &name, const QVariant &argument);

private:
    using Build = std::function<QWidget *(const PageContext &, const QVariant &)>;
    using Accepts = std::function<bool(const QVariant &)>;
    struct Entry {
        Build build;
        Accepts accepts;
    };
    void addEntry(const QString &name, Build build, Accepts accepts);

    template<class T> struct OptionalOf { using type = void; };
    template<class T> struct OptionalOf<std::optional<T>> { using type = T; };

    template<class Argument> static Accepts acceptsKind()
    {
        using Inner = typename OptionalOf<Argument>::type;
        if constexpr (std::is_void_v<Inner>)
            return [](const QVariant &argument) { return argument.metaType() == QMetaType::fromType<Argument>(); };
        else
            return [](const QVariant &argument) {
                return !argument.isValid() || argument.metaType() == QMetaType::fromType<Inner>();
            };
    }
    template<class Argument> static Argument argumentOf(const QVariant &argument)
    {
        using Inner = typename OptionalOf<Argument>::type;
        if constexpr (std::is_void_v<Inner>)
            return argument.value<Argument>();
        else
            return argument.isValid() ? Argument(argument.value<Inner>()) : Argument();
    }

    QHash<QString, Entry> m_entries;
};
