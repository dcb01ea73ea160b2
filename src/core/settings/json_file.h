#pragma once

#include "core/data/json_types.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

/// JSON files on the station (the settings files of station programs): read whole, keys in file
/// order, numbers as written (2 stays 2, 2.0 stays 2.0), text as UTF-8; written whole or not at all.
/// The disk work runs off the UI thread.
class JsonFile
{
public:
    /// The file's text; a `FileSystem` failure when it cannot be read.
    static QCoro::Task<QByteArray> readText(QString path);
    /// The document the text holds; a JsonParseError naming the file and the place otherwise.
    static ordered_json parse(const QByteArray &text, const QString &path);
    /// readText, then parse.
    static QCoro::Task<ordered_json> read(QString path);
    /// Makes `text` the file's whole content (see SafeFile::replace).
    static QCoro::Task<> write(QString path, QByteArray text);
};
