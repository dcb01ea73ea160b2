#pragma once

#include "core/data/label_printer_info.h"
#include "core/printing/printer_queue.h"
#include "core/station/config_check.h"
#include "core/station/service_status.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Station;
class StationUpkeep;

/// The station's health as whoever stands at it needs to see it: every service of the deployment
/// configuration (checked with the configuration check's own checks, and as the station's own
/// requests found them), the message-bus listener, the label printer and the computer's printer
/// queues, and who and what this station is. Checking runs beside the station's work: results
/// come in one by one, and nothing the station uses is changed by it. Nothing secret leaves here:
/// every text is masked as the configuration check masks its lines.
class StationStatus : public QObject
{
    Q_OBJECT

public:
    /// Who and what this station is.
    struct Facts {
        QString version;
        /// The deployment configuration's path, and why it could not be used ("" when it loaded).
        QString configPath;
        QString configProblem;
        QString stationName;
        QString appId;
        QString location;
        QString computer;
        /// The signed-in operator ("" when nobody is), and when the operator's token is renewed
        /// (the first upkeep pass after half its life) and when it expires.
        QString operatorEmail;
        QDateTime tokenRenewsAt;
        QDateTime tokenExpiresAt;
    };

    /// The upkeep's listener on the message bus.
    struct Listener {
        enum class State { listening, opening, notListening };
        State state = State::notListening;
        /// "host:port/vhost, exchange …, key …" (never the account's password).
        QString target;
        /// Why it last could not listen ("" when it never failed).
        QString failure;
    };

    /// `station` and `upkeep` outlive the status.
    StationStatus(Station &station, StationUpkeep &upkeep, QObject *parent = nullptr);
    ~StationStatus() override;

    /// Every service in the order shown: each site's order management (the station's own site
    /// first), identity, broker and exchange, program store, log destination, print provider (the
    /// station's site first), label printers.
    QList<ServiceStatus> services() const;
    Facts facts() const;
    Listener listener() const;
    /// The label printer this station prints on ("" when none is chosen), and the station that owns
    /// it when it is another's.
    QString chosenPrinter() const;
    QString printerOwner() const;
    const QList<PrinterQueue> &queues() const { return m_queues; }
    /// Why the queues could not be read ("" when they could); nothing before the first reading.
    QString queuesProblem() const { return m_queuesProblem; }
    bool queuesRead() const { return m_queuesRead; }

    bool isChecking() const { return m_pending > 0; }
    /// Checks every service, lists the site's label printers (once an operator is signed in) and
    /// checks them, and reads the printer queues; results come in as `changed` while it runs.
    void checkNow();

    /// The text with every secret of the deployment configuration and the operator's token hidden.
    QString masked(const QString &text) const;

Q_SIGNALS:
    /// Something shown has changed (a check's result, the queues, the label printers' list).
    void changed();
    /// A check started or the last result of one came in.
    void checkingChanged(bool checking);

private:
    struct Row {
        ServiceProbe probe;
        std::optional<ConfigCheckResult> result;
        bool checking = false;
        /// Shown while there is no result: why there is none.
        QString note;
    };

    void startCheck(const ServiceProbe &probe);
    void listLabelPrinters();
    void showLabelPrinters(const QList<LabelPrinterInfo> &printers);
    void readQueues();
    void applyResult(const ConfigCheckResult &result);
    void started();
    void finished();
    std::optional<AnswerRecord> recordFor(const ServiceProbe &probe) const;

    Station &m_station;
    StationUpkeep &m_upkeep;
    std::shared_ptr<ConfigCheck> m_check;
    QList<Row> m_rows;
    /// Bumped by every `checkNow`: results of an earlier one that come in late are dropped.
    int m_generation = 0;
    int m_pending = 0;
    QList<PrinterQueue> m_queues;
    QString m_queuesProblem;
    bool m_queuesRead = false;
};
