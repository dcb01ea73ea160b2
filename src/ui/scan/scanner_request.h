#pragma once

#include <QMetaType>
#include <QString>

/// What the scanner page is opened with.
struct ScannerRequest {
    QString pageTitle;
    bool manualInputAllowed = false;
};

/// What the scanner page closes with: the code and whether the camera read it (only a camera read
/// is noted on the entity it finds).
struct ScannedCode {
    QString code;
    bool fromCamera = false;
};

Q_DECLARE_METATYPE(ScannerRequest)
Q_DECLARE_METATYPE(ScannedCode)
