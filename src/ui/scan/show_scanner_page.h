#pragma once

#include "core/workflow/scan_router.h"
#include "ui/scan/scanner_request.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Navigator;
class QObject;

/// Opens the scanner page; the code read, or nothing when the operator left without one.
QCoro::Task<std::optional<ScannedCode>> showScannerPage(Navigator &navigator, QString pageTitle,
                                                        bool manualInputAllowed = false);

/// Opens the scanner page and goes on with the code read: `onCode` runs only while `context` (the
/// page that asked) is still there, and only when the operator read a code; what it answers settles
/// the scan (a scan whose page went meanwhile is refused). `onNoCode` runs (while `context` is there)
/// when the operator left the scanner without one.
void scanThen(Navigator &navigator, ScanRouter &scans, QObject *context, const QString &pageTitle,
              std::function<ScanAnswer(const QString &code)> onCode, std::function<void()> onNoCode = {});
