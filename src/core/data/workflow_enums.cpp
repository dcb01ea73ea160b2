/*
 * Maps the members of several enumerations to text and back through one lookup table per type.
 * makeTable builds a table on first use; the public templates reach theirs through tableOf and use
 * the member's numeric value as the index into it. This works only while the enumerators count up
 * from 0 and the name lists follow the declaration order in the header. The tables are constant
 * once built and live until the program ends.
 */
#include "core/data/workflow_enums.h"

#include <QHash>

namespace {

// names and wires run in parallel, indexed by enumerator value; the two hashes lead from a text
// back to that index.
struct EnumTable {
    QString typeName;
    QStringList names;
    QStringList wires;
    QHash<QString, int> byWire;
    QHash<QString, int> byName;
};

// How a wire word follows from a member name: BlankForUnderscore turns "is_ready_for" into "is
// ready for", LowerCase turns "notSet" into "notset", and SameAsName changes nothing.
enum class WireRule { BlankForUnderscore, LowerCase, SameAsName };

// Derives the wire words by the rule unless wires is given; a given list wins and the rule goes
// unused.
EnumTable makeTable(const char *typeName, QStringList names, WireRule rule, QStringList wires = {})
{
    EnumTable table;
    table.typeName = QString::fromLatin1(typeName);
    table.names = std::move(names);
    if (wires.isEmpty()) {
        for (const QString &name : std::as_const(table.names)) {
            switch (rule) {
            case WireRule::BlankForUnderscore:
                // replace() changes the string in place, so it works on a copy of the name.
                wires << QString(name).replace(QLatin1Char('_'), QLatin1Char(' '));
                break;
            case WireRule::LowerCase:
                wires << name.toLower();
                break;
            case WireRule::SameAsName:
                wires << name;
                break;
            }
        }
    }
    table.wires = std::move(wires);
    // A hand-written list must have one word per name. The check is active in debug builds only;
    // without it, at(i) would index beyond a shorter list.
    Q_ASSERT(table.wires.size() == table.names.size());
    for (int i = 0; i < table.names.size(); ++i) {
        // Words must be unique within an enumeration, since insert() on a repeated key replaces
        // the earlier index.
        table.byWire.insert(table.wires.at(i), i);
        table.byName.insert(table.names.at(i), i);
    }
    return table;
}

// Has no general definition, so a type without its own specialisation below fails to build instead
// of getting an empty table.
template<class E> const EnumTable &tableOf();

template<> const EnumTable &tableOf<WorkflowStatus>()
{
    static const EnumTable table = makeTable(
        "WorkflowStatus",
        {"needs", "is_ready_for", "in_progress", "suspended", "done", "halted", "unknown"},
        WireRule::BlankForUnderscore);
    return table;
}

template<> const EnumTable &tableOf<WorkflowAction>()
{
    // Position carries the meaning: binding is entry 1 here and has the value 1 in WorkflowAction.
    // A name added at a different place than in the enumeration would shift the texts of the
    // members after it.
    static const EnumTable table = makeTable(
        "WorkflowAction",
        {"aqueous_coating",   "binding",            "binning",           "blister_packing",
         "boxing",            "chip_boarding",      "clamping",          "color_optimizing",
         "component_boxing",  "container_packing",  "cutting",           "die_cutting",
         "distribute",        "envelope_adding",    "foiling",           "folder_making",
         "folding",           "gluing",             "inspection",        "laminating",
         "magnetize",         "mailing",            "mounting",          "outsource_binding",
         "outsource_cutting", "pdf_building",       "pdf_vt_building",   "plate_making",
         "pocket_adding",     "printing",           "qc",                "rounding",
         "scoring",           "screen_imaging",     "screen_mounting",   "screen_preparation",
         "screen_washing",    "ship_boxing",        "ship_label",        "shipping",
         "splitting",         "staging",            "stripping",         "stuffing",
         "truck_loading",     "uv_coating",         "uv_pdf_building"},
        WireRule::BlankForUnderscore);
    return table;
}

template<> const EnumTable &tableOf<TransitionEvent>()
{
    static const EnumTable table = makeTable("TransitionEvent", {"start", "stop", "resume", "request", "abort"},
                                             WireRule::SameAsName);
    return table;
}

template<> const EnumTable &tableOf<EntityStatus>()
{
    static const EnumTable table = makeTable("EntityStatus", {"invalid", "cancelled", "valid", "deleted", "hold"},
                                             WireRule::SameAsName);
    return table;
}

template<> const EnumTable &tableOf<PaperSide>()
{
    static const EnumTable table = makeTable("PaperSide", {"notSet", "front", "back", "both"}, WireRule::LowerCase);
    return table;
}

template<> const EnumTable &tableOf<DataFormat>()
{
    static const EnumTable table = makeTable("DataFormat", {"pdf", "zpl", "epl"}, WireRule::SameAsName);
    return table;
}

template<> const EnumTable &tableOf<ShipGroupItemStatus>()
{
    // No rule can derive these words, because the names have no underscores to mark the word
    // breaks. The explicit list must keep the order of the names.
    static const EnumTable table = makeTable(
        "ShipGroupItemStatus",
        {"qc", "NotYetOnSheet", "NotYetPrinted", "NotYetBoxed", "InProduction", "InBin", "InBox"},
        WireRule::SameAsName,
        {"qc", "not yet on sheet", "not yet printed", "not yet boxed", "in production", "in bin", "in box"});
    return table;
}

template<class E> int indexOf(E value)
{
    return static_cast<int>(value);
}

} // namespace

// Casts each table index to E, once per type. The number of names sets the length, so an
// enumerator without a name would be left out.
template<class E> const QList<E> &enumMembers()
{
    static const QList<E> members = [] {
        QList<E> list;
        for (int i = 0; i < tableOf<E>().names.size(); ++i)
            list << static_cast<E>(i);
        return list;
    }();
    return members;
}

template<class E> QString enumTypeName()
{
    return tableOf<E>().typeName;
}

// value() returns an empty string for an index out of range, so a number cast to E without a
// matching member gives no text instead of an invalid access.
template<class E> QString enumMemberName(E value)
{
    return tableOf<E>().names.value(indexOf(value));
}

template<class E> QString wireWord(E value)
{
    return tableOf<E>().wires.value(indexOf(value));
}

// The match is exact and case-sensitive: "in progress" yields in_progress, while "In Progress" and
// "in_progress" yield nullopt.
template<class E> std::optional<E> enumFromWireWord(QStringView word)
{
    const auto &byWire = tableOf<E>().byWire;
    const auto it = byWire.constFind(word.toString());
    if (it == byWire.constEnd())
        return std::nullopt;
    return static_cast<E>(it.value());
}

template<class E> std::optional<E> enumFromMemberName(QStringView name)
{
    const auto &byName = tableOf<E>().byName;
    const auto it = byName.constFind(name.toString());
    if (it == byName.constEnd())
        return std::nullopt;
    return static_cast<E>(it.value());
}

template<class E> QString enumDiagnosticName(E value)
{
    return enumTypeName<E>() + QLatin1Char('.') + enumMemberName(value);
}

// The templates are defined in this source file, so other files can link only to the
// instantiations made here. A new enumeration needs both a tableOf specialisation and a line
// below.
#define QUILLON_INSTANTIATE_ENUM(E)                                                                                    \
    template const QList<E> &enumMembers<E>();                                                                         \
    template QString enumTypeName<E>();                                                                                \
    template QString enumMemberName<E>(E);                                                                             \
    template QString wireWord<E>(E);                                                                                   \
    template std::optional<E> enumFromWireWord<E>(QStringView);                                                        \
    template std::optional<E> enumFromMemberName<E>(QStringView);                                                      \
    template QString enumDiagnosticName<E>(E);

QUILLON_INSTANTIATE_ENUM(WorkflowStatus)
QUILLON_INSTANTIATE_ENUM(WorkflowAction)
QUILLON_INSTANTIATE_ENUM(TransitionEvent)
QUILLON_INSTANTIATE_ENUM(EntityStatus)
QUILLON_INSTANTIATE_ENUM(PaperSide)
QUILLON_INSTANTIATE_ENUM(DataFormat)
QUILLON_INSTANTIATE_ENUM(ShipGroupItemStatus)
