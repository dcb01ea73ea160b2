#pragma once

#include "core/api/wexley/access_token_payload.h"
#include "core/api/wexley/wexley_token.h"
#include "core/settings/app_settings.h"

#include <QString>
#include <QStringList>
#include <optional>

class AmqpClient;

// The sign-in upkeep's decisions, kept apart so they can be checked directly.

/// True once the operator's token is in the second half of its life: time to ask for a new one.
bool isPastHalfLife(const WexleyToken &token, qint64 nowSeconds);

/// The label printer the station keeps: the current one while it is still installed, otherwise the
/// last one listed. Nothing when no printer is installed.
std::optional<QString> chooseLabelPrinter(const QStringList &installedPrinters, const QString &current);

/// True once the QR code of an application code has been shown for long enough: 10 seconds before
/// the code's own lifetime ends, so a phone never scans a code that dies on its way.
bool isQrCodeDue(qint64 elapsedSeconds, const AccessTokenPayload &code);

/// The station a phone message is meant for, as text (the phone may send the id as a number).
QString messageAppId(const ordered_json &body);

/// Where the listening connection is bound. The station keeps a healthy listener while this stays
/// the same: every re-open leaves a gap in which the phone's approvals and print jobs are lost.
struct ListenerTarget {
    QString host;
    int port = 0;
    QString virtualHost;
    QString username;
    QString password;
    QString exchange;
    QString location;

    /// The target the message bus is set up for right now.
    static ListenerTarget of(const AmqpClient &bus);
    friend bool operator==(const ListenerTarget &, const ListenerTarget &) = default;
};
