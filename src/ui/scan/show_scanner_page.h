#pragma once

#include "ui/scan/scanner_request.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class Navigator;

/// Opens the scanner page; the code read, or nothing when the operator left without one.
QCoro::Task<std::optional<ScannedCode>> showScannerPage(Navigator &navigator, QString pageTitle,
                                                        bool manualInputAllowed = false);
