/*
 * Reads, parses and replaces JSON files as coroutines, with the SafeFile calls handed to
 * runInBackground and the parsing done in read() once the text has arrived.
 */
#include "core/settings/json_file.h"

#include "core/data/json_parse_error.h"
#include "core/platform/background.h"
#include "core/platform/safe_file.h"

#include <QDir>

#include <nlohmann/json.hpp>

QCoro::Task<QByteArray> JsonFile::readText(QString path)
{
    // The lambda holds its own copy of path, so it does not depend on the caller's string.
    auto reading = runInBackground([path] { return SafeFile::read(path); });
    co_return co_await std::move(reading);
}

ordered_json JsonFile::parse(const QByteArray &text, const QString &path)
{
    try {
        return ordered_json::parse(text.cbegin(), text.cend());
    } catch (const nlohmann::json::parse_error &error) {
        // The library's own prefix ("[json.exception.parse_error.101] ") tells a technician nothing.
        QString reason = QString::fromUtf8(error.what());
        // Without a "]" indexOf gives -1, so mid(0) keeps the whole message.
        reason = reason.mid(reason.indexOf(QLatin1Char(']')) + 1).trimmed();
        throw JsonParseError(QDir::toNativeSeparators(path) + QLatin1String(" is not valid JSON: ") + reason);
    }
}

QCoro::Task<ordered_json> JsonFile::read(QString path)
{
    const QByteArray text = co_await readText(path);
    co_return parse(text, path);
}

QCoro::Task<> JsonFile::write(QString path, QByteArray text)
{
    auto writing = runInBackground([path, text] { SafeFile::replace(path, text); });
    co_await std::move(writing);
}
