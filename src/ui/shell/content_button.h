#pragma once

#include <QPushButton>

/// A push button whose face is a layout of widgets (a picture, several lines): it is as tall as its
/// content needs, where a plain push button would size itself by its own text and the style sheet's
/// minimum, and a list of them scrolls rather than squeezes them.
class ContentButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ContentButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
};
