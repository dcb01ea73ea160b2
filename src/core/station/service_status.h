#pragma once

#include "core/network/answer_record.h"
#include "core/station/config_check.h"

#include <QDateTime>
#include <QString>

#include <optional>

/// What the station knows of one service right now: its configuration check (the last one, or one
/// under way) and, for the services the station itself talks to, its REST client's record of their
/// answers. The newest of them says whether the service is reachable.
struct ServiceStatus {
    enum class State { notChecked, checking, reachable, unreachable };

    ServiceProbe probe;
    /// Short and the same for every check: "Order management LV", "Identity", "Label printer Zebra1".
    QString title;
    /// What the last check tried, with its address or account ("" before the first check).
    QString checked;
    State state = State::notChecked;
    /// The last answer: when, how long it took and what it answered ("Check now" or the request).
    QDateTime answeredAt;
    qint64 durationMs = -1;
    QString answered;
    /// The last failure: when, after how long (-1 when unknown), and its text.
    QDateTime failedAt;
    qint64 failedAfterMs = -1;
    QString error;

    /// "reachable", "not reachable", "checking…" or "not checked".
    static QString stateWord(State state);
    /// The state as the page says it: a configuration file is "loaded" or "not usable", not reached.
    QString word() const;
    /// The title of a service on the status page.
    static QString titleOf(const ServiceProbe &probe);

    /// The status from the last finished check (none yet: `checking` tells whether one runs) and
    /// the record of the station's own requests (none for services it does not ask over HTTP).
    static ServiceStatus of(const ServiceProbe &probe, const std::optional<ConfigCheckResult> &check, bool checking,
                            const std::optional<AnswerRecord> &record);
};
