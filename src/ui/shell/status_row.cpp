/*
 * Builds a button whose content is a line of labels and returns it without a parent, for the
 * caller to place.
 */
#include "ui/shell/status_row.h"

#include "ui/shell/content_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QPushButton *statusRow(const QStringList &texts, const QString &status, const char *tone)
{
    auto *row = new ContentButton;
    row->setObjectName(QStringLiteral("listRow"));
    row->setFocusPolicy(Qt::NoFocus);
    auto *line = new QHBoxLayout;
    line->setSpacing(32);
    const auto addLabel = [line](const QString &text, const QString &name) {
        auto *label = new QLabel(text);
        label->setObjectName(name);
        // Lets a tap on the text reach the button beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(label);
        return label;
    };
    for (const QString &text : texts)
        addLabel(text, QStringLiteral("rowText"));
    line->addStretch(1);
    // Set before the label is first styled, so a style sheet rule on "tone" matches without
    // restyling.
    addLabel(status, QStringLiteral("statusBadge"))->setProperty("tone", tone);
    row->column()->addLayout(line);
    // Texts "A" and "B" with status "Ready" are announced as "A B Ready".
    row->setAccessibleName((texts + QStringList{status}).join(QLatin1Char(' ')));
    return row;
}
