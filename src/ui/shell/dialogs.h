#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

/// Modal messages over the current page; each is also written to the remote log.
class Dialogs
{
public:
    /// Logs WARNING and shows the orange "Warning" dialog; completes when it is tapped away.
    static QCoro::Task<void> showWarningDialog(QWidget *context, const QString &message);
    static QCoro::Task<void> showBaseDialog(QWidget *context, const QString &message);
    /// Logs INFO "title: message"; true only when the OK button was pressed.
    static QCoro::Task<bool> showInfoDialog(QWidget *context, const QString &message, const QString &title,
                                            const QString &okButtonText = QStringLiteral("Ok"));
    static QCoro::Task<bool> showSecondBaseDialog(QWidget *context, const QString &message,
                                                  const QString &okButtonText, const QString &title);
};

/// Banners at the bottom of the window, one at a time, 10 seconds each.
void showNotification(QWidget *context, const QString &message, bool warning = false);
void showWarningNotification(QWidget *context, const QString &message);
void showInfoNotification(QWidget *context, const QString &message);
