#pragma once

#include "core/data/json_types.h"
#include "core/data/printing_data.h"

#include <QMap>
#include <QString>
#include <QStringList>

struct RabbitSettings {
    QString host;
    QString virtualHost;
    QString exchange;
    QString username;
    QString password;
    /// Not part of the record's JSON form: the deployment may move the broker off 5672.
    int port = 5672;
    ordered_json toJson() const;
};

struct AwsS3Settings {
    QString region;
    QString host;
    QString bucketId;
    QString accessKey;
    QString secretKey;
    ordered_json toJson() const;
};

/// The one-field host records (hobbin, ormond, kelvane, varrick, dravo).
struct HostSettings {
    QString host;
    ordered_json toJson() const;
};

struct SablewaySettings {
    QString host;
    QString apiClientName;
    QString apiKey;
    ordered_json toJson() const;
};

struct MicrosoftAadSettings {
    QString company;
    QString tenant;
    QString clientId;
    QString scope;
    QString redirectUri;
    ordered_json toJson() const;
};

struct QuillonSettings {
    QMap<QString, QString> hostByLocation;
    ordered_json toJson() const;
};

struct WexleySettings {
    QString host;
    QString clientId;
    QString clientSecret;
    QString userEmail;
    QString userPassword;
    ordered_json toJson() const;
};

/// What the site's wedge scanners are set to send; the deployment's optional "barcodeScanner" sets
/// it, these are the values when it does not.
struct BarcodeScannerSettings {
    /// The longest a scanner stalls inside one code: no gap between two keys at scanner speed is longer.
    static constexpr int kLongestStallMs = 150;

    QString prefix = QStringLiteral("=::=");
    QString postfix = QStringLiteral(":==:");
    /// The characters that end a code and are never part of it (Return and Enter are CR). Not part
    /// of the record's JSON form, like the gap below.
    QString suffixes = QStringLiteral("\r\n\t");
    /// The longest pause between two keys of one scan typed into a focused input field; slower keys
    /// are a person's typing. Wedge scanners send a key every 2–20 ms (Bluetooth ones up to about
    /// 35 ms); a person's run of three keys and Return is never this fast throughout.
    int maxKeyGapMs = 50;
    ordered_json toJson() const;
};

/// The station's in-memory settings; rebuilt at every start, never saved. Filled from the deployment
/// configuration and read by everyone else; `printer` and `defaultLocation` change while the station
/// runs and are written through `StationPreferences` only.
struct AppSettings {
    QString appId;
    QString appName;
    QString version;
    QString defaultLocation;
    QString company;
    QString userEmail;
    RabbitSettings rabbit;
    PrinterSettings printer;
    AwsS3Settings awsS3;
    HostSettings hobbin;
    SablewaySettings sableway;
    MicrosoftAadSettings microsoftAad;
    QuillonSettings quillon;
    HostSettings ormond;
    HostSettings kelvane;
    HostSettings varrick;
    HostSettings dravo;
    WexleySettings wexley;
    BarcodeScannerSettings barcodeScanner;
    QStringList testersEmails;

    ordered_json toJson() const;
};

/// Application id from a local time: yyMMdd, 12-hour hour, minute, milliseconds (13 characters).
QString makeAppId(const class QDateTime &localTime);
