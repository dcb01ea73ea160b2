#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <optional>

class QWidget;

/// Every station page by route name; names the station does not know get "No Page Found".
class AppsRouters
{
public:
    static QWidget *generateRouters(const QString &name, const QVariant &argument);
    static QWidget *notFoundPage();
    /// Opens the scanner page; the code read, or nothing when the operator left without one.
    static QCoro::Task<std::optional<QString>> showScannerPage(QWidget *context, const QString &pageTitle,
                                                               bool manualInputAllowed = false);
};
