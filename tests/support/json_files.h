#pragma once

// Settings files on disk and JSON documents in the editor's tree, for the settings pages' tests.

#include "ui/settings/json_tree_model.h"

#include <QByteArray>
#include <QFile>
#include <QModelIndex>
#include <QString>
#include <QTest>

#include <nlohmann/json.hpp>

#include <string>

namespace JsonFiles {

/// Spaced and indented as a person writes it; key order, 2 against 2.0 and accented text matter.
inline const QByteArray kDocument = "{\n  \"name\": \"Presse atelier \xc3\xa9\",\n  \"port\": 2,\n  \"ratio\": 2.0,\n"
                                    "  \"aliases\": [\"a\", {\"deep\": null}],\n  \"enabled\": true\n}\n";

/// The file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// The document without any spacing, to compare what a page wrote.
inline std::string compact(const QByteArray &json)
{
    return nlohmann::ordered_json::parse(json.toStdString()).dump();
}

/// The cell in `column` of the member named `key` under `parent`; invalid when there is none.
inline QModelIndex member(const JsonTreeModel *model, const QString &key, int column = JsonTreeModel::keyColumn,
                          const QModelIndex &parent = {})
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex keyIndex = model->index(row, JsonTreeModel::keyColumn, parent);
        if (keyIndex.data().toString() == key)
            return keyIndex.siblingAtColumn(column);
    }
    return {};
}

} // namespace JsonFiles
