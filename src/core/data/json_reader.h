#pragma once

#include "core/data/json_parse_error.h"
#include "core/data/workflow_element.h"
#include "core/data/workflow_enums.h"
#include "core/data/json_types.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>


/// The value under `key`, or "" when there is none.
QString textMapValue(const TextMap &map, QStringView key);
ordered_json textMapToJson(const TextMap &map);

/// Reads the keys of one record so that `fromJson` stays a list of declarations. Every failure is
/// a JsonParseError naming the record and the key. "Optional" keys may be missing or null; a
/// value of another type still fails.
class JsonReader
{
public:
    /// Throws when `json` is not an object.
    JsonReader(const ordered_json &json, const char *record);

    int requiredInt(const char *key) const;
    std::int64_t requiredInt64(const char *key) const;
    double requiredNumber(const char *key) const;
    QString requiredText(const char *key) const;
    bool requiredBool(const char *key) const;
    const ordered_json &requiredArray(const char *key) const;
    const ordered_json &requiredObject(const char *key) const;
    QDateTime requiredDateTime(const char *key) const;
    QList<int> requiredIntList(const char *key) const;
    QList<WorkflowElement> requiredWorkflow(const char *key) const;
    TextMap requiredTextMap(const char *key) const;

    int optionalInt(const char *key, int fallback = 0) const;
    std::int64_t optionalInt64(const char *key, std::int64_t fallback = 0) const;
    double optionalNumber(const char *key, double fallback = 0.0) const;
    QString optionalText(const char *key, const QString &fallback = {}) const;
    bool optionalBool(const char *key, bool fallback = false) const;
    QDateTime optionalDateTime(const char *key, const QDateTime &fallback) const;
    std::optional<QString> nullableText(const char *key) const;
    std::optional<QDateTime> nullableDateTime(const char *key) const;

    /// Must be present and one of the enumeration's wire words.
    template<class E> E requiredEnum(const char *key) const
    {
        const QString word = requiredText(key);
        const auto value = enumFromWireWord<E>(word);
        if (!value)
            fail(key, QStringLiteral("holds unknown %1 word \"%2\"").arg(enumTypeName<E>(), word));
        return *value;
    }

    /// May be missing or null (nullopt); a present value must be a wire word.
    template<class E> std::optional<E> nullableEnum(const char *key) const
    {
        const std::optional<QString> word = nullableText(key);
        if (!word)
            return std::nullopt;
        const auto value = enumFromWireWord<E>(*word);
        if (!value)
            fail(key, QStringLiteral("holds unknown %1 word \"%2\"").arg(enumTypeName<E>(), *word));
        return value;
    }

    /// An array of records; one bad element fails the whole record.
    template<class T> QList<T> requiredList(const char *key) const
    {
        const ordered_json &array = requiredArray(key);
        QList<T> list;
        list.reserve(qsizetype(array.size()));
        qsizetype index = 0;
        for (const ordered_json &element : array) {
            try {
                list.append(T::fromJson(element));
            } catch (const JsonParseError &error) {
                fail(key, QStringLiteral("element %1: %2").arg(QString::number(index), error.text()));
            }
            ++index;
        }
        return list;
    }

    /// A nested record object.
    template<class T> T requiredRecord(const char *key) const
    {
        const ordered_json &object = requiredObject(key);
        try {
            return T::fromJson(object);
        } catch (const JsonParseError &error) {
            fail(key, error.text());
        }
    }

    /// nullptr when the key is missing or null.
    const ordered_json *find(const char *key) const;
    const char *record() const { return m_record; }
    [[noreturn]] void fail(const char *key, const QString &problem) const;

private:
    const ordered_json &required(const char *key) const;
    [[noreturn]] void failType(const char *key, const char *expected, const ordered_json &value) const;

    const ordered_json &m_json;
    const char *m_record;
};

/// Text values are UTF-8 inside the JSON library.
QString jsonText(const ordered_json &string);
ordered_json toJsonText(const QString &text);

/// A JSON array of records where one bad element fails the whole list (and names the element).
template<class T> QList<T> listFromJson(const ordered_json &json)
{
    if (!json.is_array())
        throw JsonParseError(QStringLiteral("Expected a JSON array of records, got %1").arg(QLatin1String(json.type_name())));
    QList<T> list;
    list.reserve(qsizetype(json.size()));
    qsizetype index = 0;
    for (const ordered_json &element : json) {
        try {
            list.append(T::fromJson(element));
        } catch (const JsonParseError &error) {
            throw JsonParseError(QStringLiteral("element %1: %2").arg(QString::number(index), error.text()));
        }
        ++index;
    }
    return list;
}

/// Each record's `toJson`, in list order.
template<class T> ordered_json listToJson(const QList<T> &list)
{
    ordered_json array = ordered_json::array();
    for (const T &item : list)
        array.push_back(item.toJson());
    return array;
}

ordered_json workflowToJson(const QList<WorkflowElement> &workflow);
