#pragma once

#include "ui/scan/scanner_request.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class Navigator;
class RouteTable;

/// Every station page by route name.
class AppsRouters
{
public:
    /// Adds the station's pages to the route table.
    static void addRoutes(RouteTable &routes);
    /// Opens the scanner page; the code read, or nothing when the operator left without one.
    static QCoro::Task<std::optional<ScannedCode>> showScannerPage(Navigator &navigator, QString pageTitle,
                                                                   bool manualInputAllowed = false);
};
