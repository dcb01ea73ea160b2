#pragma once

#include <QString>
#include <QStringList>

class QPushButton;

/// A list row that looks like a button: texts side by side on the left, a coloured status badge on
/// the right. `tone` picks the badge's colour from the style sheet ("good", "waiting", "neutral").
/// It does nothing when tapped unless the caller connects it.
QPushButton *statusRow(const QStringList &texts, const QString &status, const char *tone);
