#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json_fwd.hpp>

using ordered_json = nlohmann::ordered_json;

/// A JSON object of texts, kept in the server's key order so it is written back unchanged.
using TextMap = QList<QPair<QString, QString>>;
