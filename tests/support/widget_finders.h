#pragma once

#include <QPushButton>
#include <QStringList>
#include <QWidget>

/// The first button below `root` that reads `text`, shown or not; null when there is none.
inline QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

/// What the buttons read, in order; a button that shows only a picture by its accessible name.
inline QStringList buttonTexts(const QList<QPushButton *> &buttons)
{
    QStringList list;
    for (const QPushButton *button : buttons)
        list << (button->text().isEmpty() ? button->accessibleName() : button->text());
    return list;
}
