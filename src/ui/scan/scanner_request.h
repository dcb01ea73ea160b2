#pragma once

#include <QMetaType>
#include <QString>

/// What the scanner page is opened with.
struct ScannerRequest {
    QString pageTitle;
    bool manualInputAllowed = false;
};

/// What the scanner page closes with: the code, whether the camera read it (only a camera read is
/// noted on the entity it finds) and the scan's number, under which the page that asked answers it
/// (`ScanRouter::answer`; 0: no scan of the journal).
struct ScannedCode {
    QString code;
    bool fromCamera = false;
    int scanId = 0;
};

Q_DECLARE_METATYPE(ScannerRequest)
Q_DECLARE_METATYPE(ScannedCode)
