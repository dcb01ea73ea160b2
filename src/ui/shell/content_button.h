#pragma once

#include <QPushButton>

class QLabel;
class QVBoxLayout;

/// A push button whose face is a layout of widgets (a picture, several lines): it is as tall as its
/// content needs, where a plain push button would size itself by its own text and the style sheet's
/// minimum, and a list of them scrolls rather than squeezes them.
class ContentButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ContentButton(QWidget *parent = nullptr);

    /// The column the content is laid out in, top to bottom.
    QVBoxLayout *column() const { return m_column; }
    /// Adds a line of text to the column; taps on it go to the button.
    QLabel *addLine(const QString &text, const char *objectName);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;

private:
    QVBoxLayout *m_column;
};
