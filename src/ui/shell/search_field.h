#pragma once

#include <QFrame>

class QLineEdit;

/// A search field for the app bar: a search symbol, the text with the hint "Search", and a cancel
/// symbol big enough for a gloved finger that empties the text.
class SearchField : public QFrame
{
    Q_OBJECT
public:
    explicit SearchField(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QLineEdit *m_edit;
};
