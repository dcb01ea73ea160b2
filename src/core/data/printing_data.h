#pragma once

#include "core/data/json_types.h"
#include "core/data/workflow_enums.h"

#include <QByteArray>
#include <QString>

/// The label printer a station prints on, and the station that prints for it.
struct PrinterSettings {
    QString name;
    QString appIdForPrint;
    ordered_json toJson() const;
};

/// One print job: the station application that asked for it, the printer, the format and the bytes.
struct PrintingData {
    QString appId;
    QString printer;
    DataFormat dataFormat = DataFormat::zpl;
    QByteArray data;
    /// What the job is in the operator's words ("Shipping label SB30003"), for the print journal; the
    /// station's own, never part of a message or a QR code.
    QString description;

    /// A job for the station's own label printer and the station that prints for it.
    static PrintingData forPrinter(const PrinterSettings &printer, DataFormat format, QByteArray data,
                                   QString description = {});
    static PrintingData fromJson(const ordered_json &json);
    /// The job from its JSON text (a printing message body or a printer QR code); throws JsonParseError.
    static PrintingData fromString(const QString &text);
    /// "data" is left out when there are no bytes.
    ordered_json toJson() const;
    /// Compact JSON text of toJson().
    QString toString() const;

    friend bool operator==(const PrintingData &, const PrintingData &) = default;
};
