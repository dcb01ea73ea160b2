#pragma once

#include "ui/shell/base_scaffold.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class StationStatus;

/// The station's health on one page, for the operator and for IT standing beside the station (also
/// before anyone has signed in): every service of the deployment configuration with whether it is
/// reachable, its last answer and its last error; the message-bus listener; the label printer and
/// the computer's printer queues; who and what this station is. The services are checked when the
/// page opens and again on "Check now"; the page stays usable while results come in.
class StationStatusPage : public BaseScaffold
{
    Q_OBJECT

public:
    /// `status` is the page's own (it takes it over).
    StationStatusPage(const PageContext &context, StationStatus *status, QWidget *parent = nullptr);

    StationStatus *status() const { return m_status; }
    QPushButton *checkNowButton() const { return m_checkNow; }
    /// The line above the rows: "All 24 checks pass", or "2 problems: Message broker, Bus listener"
    /// (each problem a button that scrolls to its row).
    QString summaryText() const;

private:
    /// A row as shown, with the short name the summary gives it and its tone.
    struct ShownRow {
        QFrame *frame;
        QString name;
        QString tone;
    };

    void redraw();
    /// Adds a section's rows, those with a problem first (otherwise in their order).
    void place(QVBoxLayout *section, QList<ShownRow> rows);
    void showSummary();
    void showChecking(bool checking);
    QVBoxLayout *section(const QString &title, const QString &objectName);

    StationStatus *m_status;
    QPushButton *m_checkNow;
    QLabel *m_checking;
    QTimer *m_checkingDots;
    int m_dots = 0;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_facts;
    QVBoxLayout *m_services;
    QVBoxLayout *m_listener;
    QVBoxLayout *m_printing;
    QWidget *m_summary;
    QLabel *m_summaryLine;
    QList<ShownRow> m_shown;
};
