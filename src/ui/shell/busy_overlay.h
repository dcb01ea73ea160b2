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
    /// Turns the spinner into a ring that fills with the share done, with the amounts under it
    /// (a download: bytes received of the total). A total of 0 or less keeps the spinner.
    void setProgress(qint64 done, qint64 total);
    bool isBusy() const { return isVisible(); }
    /// "1.5 of 12.0 MB".
    static QString progressText(qint64 done, qint64 total);
    qint64 progressTotal() const { return m_total; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    int m_angle = 0;
    qint64 m_done = 0;
    qint64 m_total = 0;
};
