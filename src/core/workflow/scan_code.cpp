/*
 * Sorts a scanned text into an entity code, a link or a sign-in code by its form alone.
 */
#include "core/workflow/scan_code.h"

#include "core/data/json_reader.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

bool ScanCode::isAbsoluteUri(const QString &code)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
    return scheme.match(code).hasMatch() && !code.contains(QLatin1Char('#'));
}

ScanCode ScanCode::classify(const QString &code)
{
    const QByteArray utf8 = code.toUtf8();
    const auto json = nlohmann::ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    // Bad JSON is discarded rather than thrown. A plain "12345" is valid JSON but no object, so it
    // goes on to the checks below.
    if (!json.is_discarded() && json.is_object()) {
        const auto it = json.find("barcode");
        if (it != json.end() && it->is_string())
            return {Kind::Entity, jsonText(*it)};
    }
    if (isAbsoluteUri(code))
        return {Kind::Link, code};
    // Comes after the link check, so a long link is not taken for a sign-in code.
    if (code.size() <= maxEntityCodeLength)
        return {Kind::Entity, code};
    return {Kind::SignIn, code};
}
