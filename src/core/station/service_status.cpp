/*
 * Merges two sources about one service, its last configuration check and the record of the
 * station's own requests, into the status to show. `of` passes both through the same three
 * helpers, which keep the newest answer, the newest failure and the newest outcome by time. The
 * wording functions then turn the result into text, with separate words for the configuration.
 */
#include "core/station/service_status.h"

QString ServiceStatus::stateWord(State state)
{
    switch (state) {
    case State::notChecked:
        return QStringLiteral("not checked");
    case State::checking:
        return QStringLiteral("checking…");
    case State::reachable:
        return QStringLiteral("reachable");
    case State::unreachable:
        return QStringLiteral("not reachable");
    }
    return {};
}

QString ServiceStatus::word() const
{
    // Only the two finished states are reworded; a configuration not yet checked or being checked
    // uses the common words.
    if (probe.kind == ServiceKind::configuration && state == State::reachable)
        return QStringLiteral("loaded");
    if (probe.kind == ServiceKind::configuration && state == State::unreachable)
        return QStringLiteral("not usable");
    return stateWord(state);
}

QString ServiceStatus::titleOf(const ServiceProbe &probe)
{
    switch (probe.kind) {
    case ServiceKind::configuration:
        return QStringLiteral("Deployment configuration");
    case ServiceKind::orderManagement:
        return QStringLiteral("Order management ") + probe.site;
    case ServiceKind::identity:
        return QStringLiteral("Identity service");
    case ServiceKind::messageBus:
        return QStringLiteral("Message broker and exchange");
    case ServiceKind::programStore:
        return QStringLiteral("Program store");
    case ServiceKind::remoteLog:
        return QStringLiteral("Log destination");
    case ServiceKind::printProvider:
        return QStringLiteral("Print provider ") + probe.site;
    case ServiceKind::labelPrinter:
        return probe.printerName.isEmpty() ? QStringLiteral("Label printers")
                                           : QStringLiteral("Label printer ") + probe.printerName;
    }
    return {};
}

ServiceStatus ServiceStatus::of(const ServiceProbe &probe, const std::optional<ConfigCheckResult> &check,
                                bool checking, const std::optional<AnswerRecord> &record)
{
    ServiceStatus status;
    status.probe = probe;
    status.title = titleOf(probe);

    // Every outcome known, as (when, reachable); the newest one decides.
    QDateTime newest;
    bool reachable = false;
    // Times without a value are ignored. On equal times the later call wins, and since the check
    // is passed in after the record, the check decides a tie.
    const auto outcome = [&](const QDateTime &at, bool ok) {
        if (at.isValid() && (!newest.isValid() || at >= newest)) {
            newest = at;
            reachable = ok;
        }
    };
    // Answers and failures are kept apart, so a status can hold both: an answer at 10:00 and a
    // failure at 10:05 fill both sets of fields, while the state becomes unreachable.
    const auto answer = [&](const QDateTime &at, qint64 durationMs, const QString &what) {
        if (at.isValid() && (!status.answeredAt.isValid() || at >= status.answeredAt)) {
            status.answeredAt = at;
            status.durationMs = durationMs;
            status.answered = what;
        }
    };
    const auto failure = [&](const QDateTime &at, qint64 afterMs, const QString &text) {
        if (at.isValid() && (!status.failedAt.isValid() || at >= status.failedAt)) {
            status.failedAt = at;
            status.failedAfterMs = afterMs;
            status.error = text;
        }
    };

    if (record) {
        if (record->hasAnswer())
            answer(record->answeredAt, record->durationMs, record->request);
        if (record->hasFailure())
            failure(record->failedAt, record->failedAfterMs, record->error);
        // The record contributes one outcome, its latest; without a valid `answeredAt` the second
        // branch changes nothing.
        if (record->lastFailed())
            outcome(record->failedAt, false);
        else
            outcome(record->answeredAt, true);
    }
    if (check) {
        status.checked = check->name;
        // A file read at start is no answer of a service.
        if (check->ok() && probe.kind != ServiceKind::configuration) {
            // A loaded configuration skips this, leaving `answeredAt` unset, yet still becomes
            // reachable through the `outcome` call below.
            answer(check->checkedAt, check->durationMs, QStringLiteral("Check now"));
        } else if (!check->ok()) {
            // -1 marks the duration as unknown, as a configuration has no response time to show.
            failure(check->checkedAt, probe.kind == ServiceKind::configuration ? -1 : check->durationMs, check->failure);
        }
        outcome(check->checkedAt, check->ok());
    }

    // A running check hides the previous state but not the earlier answer and failure details.
    // With no check running and no valid time from either source, the state keeps its default,
    // `notChecked`.
    if (checking)
        status.state = State::checking;
    else if (newest.isValid())
        status.state = reachable ? State::reachable : State::unreachable;
    return status;
}
