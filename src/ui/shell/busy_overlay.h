#pragma once

#include <QWidget>

class QTimer;

/// Half-transparent cover with a spinner; swallows input to the page below while shown.
class BusyOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit BusyOverlay(QWidget *parent);
    void setBusy(bool busy);
    bool isBusy() const { return isVisible(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    int m_angle = 0;
};
