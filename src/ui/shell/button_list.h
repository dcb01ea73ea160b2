#pragma once

#include <QList>
#include <QScrollArea>

class QPushButton;
class QVBoxLayout;

/// A list of large buttons separated by thin dividers that gloved fingers drag to scroll (the wide
/// scroll bar is only a second way). The list owns the buttons it is given.
class ButtonList : public QScrollArea
{
    Q_OBJECT
public:
    explicit ButtonList(QWidget *parent = nullptr);

    /// Replaces the buttons shown by these, in this order.
    void setButtons(const QList<QPushButton *> &buttons);
    const QList<QPushButton *> &buttons() const { return m_buttons; }

private:
    QVBoxLayout *m_list;
    QList<QPushButton *> m_buttons;
};

/// Lets `area` scroll `body` up and down the way every list of the station does: dragged by a gloved
/// finger, with the wide scroll bar only as a second way, never sideways.
void setUpTouchScroll(QScrollArea *area, QWidget *body);
