#pragma once

#include "ui/shell/base_scaffold.h"

#include <QList>

class ButtonList;
class PrintJournal;
class QLabel;
class QPushButton;
class QStackedWidget;
class ScanJournal;
class StationPreferences;
struct ScanJournalEntry;

/// "Scan journal": this session's scans, newest first, each with its time, how it came, the code
/// and what it led to; a tap on one scans its code again. Beside them the print jobs of the
/// session, and the switch and volume of the scan tones. A scan made while the journal is open
/// goes where the tap on a row goes: the journal gives way to the scan-and-route page.
class ScanJournalPage : public BaseScaffold
{
    Q_OBJECT
public:
    /// Shows `scans` and `printJobs`; the tone controls change `preferences`.
    ScanJournalPage(const PageContext &context, ScanJournal &scans, PrintJournal &printJobs,
                    StationPreferences &preferences, QWidget *parent = nullptr);

    /// The scan rows in their order on screen (newest first).
    QList<QPushButton *> scanRows() const;
    /// The print job rows in their order on screen (newest first).
    QList<QPushButton *> printJobRows() const;
    /// Shows the scans (0) or the print jobs (1).
    void showTab(int tab);
    int currentTab() const;

    static constexpr int kVolumeStep = 10;

    /// A scan while the journal is open, or a row tapped again: the journal gives way to its lookup.
    ScanAnswer takeScan(const ScanTicket &scan) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scanAgain(const QString &code);
    void showScans();
    void showPrintJobs();
    void showTones();
    void changeVolume(int delta);
    QPushButton *scanRow(const ScanJournalEntry &entry);

    ScanJournal &m_scanJournal;
    PrintJournal &m_printJournal;
    StationPreferences &m_preferences;
    QPushButton *m_scansTab;
    QPushButton *m_printJobsTab;
    QStackedWidget *m_lists;
    ButtonList *m_scans;
    ButtonList *m_printJobs;
    QLabel *m_noScans;
    QLabel *m_noPrintJobs;
    QPushButton *m_tonesSwitch;
    QPushButton *m_volumeDown;
    QPushButton *m_volumeUp;
    QLabel *m_volume;
    bool m_left = false;
    // A list whose journal changed while the page was behind another: rebuilt when shown.
    bool m_scansStale = true;
    bool m_printJobsStale = true;
};
