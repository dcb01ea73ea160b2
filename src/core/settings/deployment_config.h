#pragma once

#include "core/settings/app_settings.h"

#include <QMap>
#include <QString>

/// Per-location print-provider credentials.
struct SablewayClient {
    QString apiClientName;
    QString apiKey;
};

/// The values a site deploys with (service addresses, accounts, keys). Never logged.
struct DeploymentConfig {
    QMap<QString, QString> quillonHostByLocation; // LV, KY, KY2, QTX, DE, TRNW
    QString wexleyHost, wexleyClientId, wexleyClientSecret, wexleyUserEmail, wexleyUserPassword;
    QString hobbinHost, ormondHost, kelvaneHost, varrickHost, dravoHost;
    QString sablewayHost;
    QMap<QString, SablewayClient> sablewayClients; // LV, TRNW, KY, KY2, QTX, DE
    QString aadClientId, aadRedirectUri;
    QString rabbitHost, rabbitUsername, rabbitPassword;
    int rabbitPort = 5672;
    QString s3Endpoint, s3AccessKey, s3SecretKey; // endpoint is a URL with scheme
    QString paperTrailHost;
    quint16 paperTrailPort = 0;
    QString companionAppStoreUrl;
    /// Optional "scanTones": {"enabled": true/false, "volume": 0–100}.
    bool scanTonesEnabled = true;
    int scanTonesVolume = 60;
    /// Optional "barcodeScanner": {"prefix", "postfix", "suffixes" (a list of one-character texts),
    /// "maxKeyGapMs"}; each key left out keeps its default.
    BarcodeScannerSettings barcodeScanner;

    /// Where the file was looked for / found, and why it could not be used ("" when it loaded).
    QString path;
    QString error = QStringLiteral("The deployment configuration has not been loaded.");
    bool isLoaded() const { return error.isEmpty(); }

    /// Reads the file named by QUILLON_STATION_CONFIG, else the user config location, else beside the program.
    static DeploymentConfig load();
    static DeploymentConfig loadFile(const QString &path);
};
