#include "core/settings/json_syntax.h"

#include <QChar>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// The library words its messages "[json.exception.parse_error.101] parse error at line 1, column 8:
// <reason>"; its line and column count bytes, so the station counts its own.
QString reasonOf(const nlohmann::json::exception &failure)
{
    QString reason = QString::fromUtf8(failure.what());
    reason = reason.mid(reason.indexOf(QLatin1Char(']')) + 1).trimmed();
    if (reason.startsWith(QLatin1String("parse error"))) {
        const int colon = int(reason.indexOf(QLatin1String(": ")));
        if (colon >= 0)
            reason = reason.mid(colon + 2);
    }
    return reason;
}

// The byte the reader stopped at. After a bad word it has already read the character that ended
// the word (often a line end), so a place on white space moves back to the word itself.
qsizetype stopByte(const QByteArray &utf8, std::size_t readBytes)
{
    qsizetype at = std::clamp<qsizetype>(qsizetype(readBytes) - 1, 0, utf8.size());
    if (at < utf8.size() && QChar::isSpace(uchar(utf8[at]))) {
        qsizetype before = at;
        while (before > 0 && QChar::isSpace(uchar(utf8[before - 1])))
            --before;
        if (before > 0)
            at = before - 1;
    }
    return at;
}

void locate(const QByteArray &utf8, qsizetype byte, JsonSyntaxError &error)
{
    const QString before = QString::fromUtf8(utf8.left(byte));
    const qsizetype lineStart = before.lastIndexOf(QLatin1Char('\n')) + 1;
    error.offset = int(before.size());
    error.line = int(before.count(QLatin1Char('\n'))) + 1;
    error.column = int(before.size() - lineStart) + 1;
}

} // namespace

QString JsonSyntaxError::text() const
{
    return QStringLiteral("line %1, column %2: %3").arg(QString::number(line), QString::number(column), reason);
}

std::optional<ordered_json> parseJsonText(const QByteArray &utf8, JsonSyntaxError *error)
{
    try {
        return ordered_json::parse(utf8.cbegin(), utf8.cend());
    } catch (const nlohmann::json::parse_error &failure) {
        if (error) {
            error->reason = reasonOf(failure);
            locate(utf8, stopByte(utf8, failure.byte), *error);
        }
    } catch (const nlohmann::json::exception &failure) {
        // A number too large for any kind ("number overflow parsing '1e400'"): the library keeps
        // no place, but names the number.
        if (error) {
            error->reason = reasonOf(failure);
            const QByteArray quoted = failure.what();
            const qsizetype open = quoted.indexOf('\'');
            const qsizetype close = quoted.lastIndexOf('\'');
            const qsizetype at = close > open + 1 ? utf8.indexOf(quoted.mid(open + 1, close - open - 1)) : -1;
            locate(utf8, std::max<qsizetype>(at, 0), *error);
        }
    }
    return std::nullopt;
}
