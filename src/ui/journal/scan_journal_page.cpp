/*
 * Shows the station's scans and print jobs as two lists behind tabs, with controls for the scan
 * tones above them. A journal's change signal marks its list as stale; a visible page rebuilds it
 * at once, a hidden one in showEvent(). Tapping a scan row sends its code through the scans again,
 * and the page leaves when a scan reaches takeScan(). The tone settings are kept in the
 * preferences, and showTones() reads them back after each change.
 */
#include "ui/journal/scan_journal_page.h"

#include "core/printing/print_journal.h"
#include "core/settings/station_preferences.h"
#include "core/station/scan_journal.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/button_list.h"
#include "ui/shell/content_button.h"
#include "ui/shell/route_names.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {

/// Long codes (another station's sign-in code) keep the row to one line.
constexpr int kCodeShown = 48;
/// About what one outcome line holds across the screen.
constexpr int kOneLine = 90;

QLabel *rowLabel(const QString &text, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    // The label lies on a button; without this it could keep a press from reaching the button
    // beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

/// A row of the journal: time, a badge and the main text on the first line, what came of it below.
ContentButton *journalRow(const QDateTime &time, const QString &badge, const QString &main, const QString &outcome,
                          const char *tone)
{
    auto *row = new ContentButton;
    row->setObjectName(QStringLiteral("listRow"));
    row->setFocusPolicy(Qt::NoFocus);
    auto *first = new QHBoxLayout;
    first->setSpacing(20);
    first->addWidget(rowLabel(time.toString(QStringLiteral("HH:mm:ss")), "journalTime"));
    QLabel *badgeLabel = rowLabel(badge, "journalBadge");
    badgeLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    first->addWidget(badgeLabel, 0, Qt::AlignVCenter);
    // The stretch gives the main text all the width that the time and the badge leave over.
    first->addWidget(rowLabel(main, "journalMain"), 1);
    row->column()->addLayout(first);
    QLabel *second = rowLabel(outcome, "journalOutcome");
    second->setProperty("tone", tone);
    // A failure's whole text is read on two lines; a wrapped label asks for room as if it were
    // narrow, so short lines are not wrapped.
    second->setWordWrap(outcome.size() > kOneLine);
    row->column()->addWidget(second);
    // Time and badge are left out here; the name holds only the main text and the outcome.
    row->setAccessibleName(main + QLatin1Char('\n') + outcome);
    return row;
}

// Gives the word that journalRow() stores as the "tone" property. There is no default case, so a
// compiler that checks enum switches can point out an outcome not listed; a pending one ends up
// neutral.
const char *toneOf(ScanJournalEntry::Outcome outcome)
{
    switch (outcome) {
    case ScanJournalEntry::Outcome::Opened:
    case ScanJournalEntry::Outcome::Done:
    case ScanJournalEntry::Outcome::Taken:
        return "good";
    case ScanJournalEntry::Outcome::NotFound:
    case ScanJournalEntry::Outcome::Failed:
    case ScanJournalEntry::Outcome::Refused:
        return "bad";
    case ScanJournalEntry::Outcome::Pending:
        break;
    }
    return "neutral";
}

// A job that is sent or printing has no result yet and stays neutral, while a stopped one counts
// as bad, just like a failed one.
const char *toneOf(PrintJournalEntry::State state)
{
    switch (state) {
    case PrintJournalEntry::State::Printed:
        return "good";
    case PrintJournalEntry::State::Stopped:
    case PrintJournalEntry::State::Failed:
        return "bad";
    case PrintJournalEntry::State::Sent:
    case PrintJournalEntry::State::Printing:
        break;
    }
    return "neutral";
}

QPushButton *tabButton(const char *objectName)
{
    auto *tab = new QPushButton;
    tab->setObjectName(QString::fromLatin1(objectName));
    tab->setProperty("journalTab", true);
    tab->setCheckable(true);
    // Auto-exclusive buttons with the same parent uncheck each other, so the two tabs need no
    // button group. The tones switch sits beside them and is checkable too, but is not
    // auto-exclusive and so stays out of this.
    tab->setAutoExclusive(true);
    tab->setFocusPolicy(Qt::NoFocus);
    tab->setMinimumSize(200, 72);
    return tab;
}

QPushButton *toneButton(const QString &text, const char *objectName)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(80, 72);
    return button;
}

/// A list and the line it shows while it is empty.
QWidget *listWithEmptyLine(ButtonList *list, QLabel *empty)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty);
    // The list keeps its place even when it has no rows; showScans() and showPrintJobs() show or
    // hide only the line above it.
    layout->addWidget(list, 1);
    return box;
}

} // namespace

ScanJournalPage::ScanJournalPage(const PageContext &context, ScanJournal &scans, PrintJournal &printJobs,
                                 StationPreferences &preferences, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Scan journal"), parent)
    , m_scanJournal(scans)
    , m_printJournal(printJobs)
    , m_preferences(preferences)
    , m_scansTab(tabButton("scansTab"))
    , m_printJobsTab(tabButton("printJobsTab"))
    , m_lists(new QStackedWidget)
    , m_scans(new ButtonList)
    , m_printJobs(new ButtonList)
    , m_noScans(new QLabel(QStringLiteral("No scans yet")))
    , m_noPrintJobs(new QLabel(QStringLiteral("No print jobs yet")))
    , m_tonesSwitch(toneButton(QString(), "tonesSwitch"))
    , m_volumeDown(toneButton(QStringLiteral("\u2212"), "volumeDown"))
    , m_volumeUp(toneButton(QStringLiteral("+"), "volumeUp"))
    , m_volume(new QLabel)
{
    setObjectName(QStringLiteral("scanJournalPage"));
    // The page is the journal already, so the bar's button for it is not offered.
    appBar()->journalButton()->hide();
    m_scans->setObjectName(QStringLiteral("scanRows"));
    m_printJobs->setObjectName(QStringLiteral("printJobRows"));
    m_noScans->setObjectName(QStringLiteral("journalEmpty"));
    m_noPrintJobs->setObjectName(QStringLiteral("journalEmpty"));

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(m_scansTab);
    top->addWidget(m_printJobsTab);
    top->addStretch(1);
    m_tonesSwitch->setCheckable(true);
    m_tonesSwitch->setMinimumWidth(180);
    m_volume->setObjectName(QStringLiteral("volumeValue"));
    m_volume->setAlignment(Qt::AlignCenter);
    m_volume->setMinimumWidth(110);
    top->addWidget(m_tonesSwitch);
    top->addWidget(m_volumeDown);
    top->addWidget(m_volume);
    top->addWidget(m_volumeUp);
    contentLayout()->addLayout(top);

    // The order fixes the indexes that showTab() and currentTab() use: 0 for scans, 1 for print
    // jobs.
    m_lists->addWidget(listWithEmptyLine(m_scans, m_noScans));
    m_lists->addWidget(listWithEmptyLine(m_printJobs, m_noPrintJobs));
    contentLayout()->addWidget(m_lists, 1);

    connect(m_scansTab, &QPushButton::clicked, this, [this] { showTab(0); });
    connect(m_printJobsTab, &QPushButton::clicked, this, [this] { showTab(1); });
    // toggled also fires when code changes the state, not just on a tap, which is why showTones()
    // blocks the signal.
    connect(m_tonesSwitch, &QPushButton::toggled, this, [this](bool on) {
        m_preferences.setScanTonesEnabled(on);
        showTones();
    });
    connect(m_volumeDown, &QPushButton::clicked, this, [this] { changeVolume(-kVolumeStep); });
    connect(m_volumeUp, &QPushButton::clicked, this, [this] { changeVolume(kVolumeStep); });
    // While the journal is in front its lists follow what happens (a print job finishing, the
    // outcome of the scan that was pending); behind other pages they catch up when shown again.
    // The rows are made when the page is shown, and again only when their journal changed.
    connect(&m_scanJournal, &ScanJournal::changed, this, [this] {
        // Set before the test, so that a hidden page remembers the change; showScans() clears it
        // again.
        m_scansStale = true;
        if (isVisible())
            showScans();
    });
    connect(&m_printJournal, &PrintJournal::changed, this, [this] {
        m_printJobsStale = true;
        if (isVisible())
            showPrintJobs();
    });

    showTab(0);
    showTones();
}

QList<QPushButton *> ScanJournalPage::scanRows() const { return m_scans->buttons(); }
QList<QPushButton *> ScanJournalPage::printJobRows() const { return m_printJobs->buttons(); }

// Sets the list and the tab button together. After a tap the button is checked already, but a call
// from code, as in the constructor, needs both.
void ScanJournalPage::showTab(int tab)
{
    m_lists->setCurrentIndex(tab);
    (tab == 0 ? m_scansTab : m_printJobsTab)->setChecked(true);
}

int ScanJournalPage::currentTab() const { return m_lists->currentIndex(); }

// Rebuilds only the lists whose journal changed in the meantime. The tones are read again at every
// showing, because the page listens to no signal from the preferences.
void ScanJournalPage::showEvent(QShowEvent *event)
{
    BaseScaffold::showEvent(event);
    if (m_scansStale)
        showScans();
    if (m_printJobsStale)
        showPrintJobs();
    showTones();
}

// The first scan makes the page leave, and the scan itself is not claimed. If a second one arrives
// before the page is gone, m_left keeps leave() from being called twice, and the answer is the
// same.
ScanAnswer ScanJournalPage::takeScan(const ScanTicket &)
{
    // Looked up as on the page below the journal.
    if (!m_left) {
        m_left = true;
        leave();
    }
    return ScanAnswer::notMine();
}

// Sends the code through the scans with the journal as its source. Once the page is leaving,
// further taps on its rows do nothing.
void ScanJournalPage::scanAgain(const QString &code)
{
    if (m_left)
        return;
    scans().scan(code, ScanJournalEntry::Source::Journal);
}

QPushButton *ScanJournalPage::scanRow(const ScanJournalEntry &entry)
{
    // Longer codes are cut so that the ellipsis still fits: one of 60 characters shows its first
    // 47 and the ellipsis, 48 in all, while one of exactly 48 is shown whole.
    const QString code = entry.code.size() > kCodeShown ? entry.code.left(kCodeShown - 1) + QStringLiteral("\u2026")
                                                        : entry.code;
    ContentButton *row = journalRow(entry.time, ScanJournalEntry::sourceText(entry.source), code, entry.outcomeLine(),
                                    toneOf(entry.outcome));
    row->setProperty("scanId", entry.id);
    // The captured code is the entry's full one, not the shortened local of the same name;
    // capturing that would scan a cut code with an ellipsis at its end.
    connect(row, &QPushButton::clicked, this, [this, code = entry.code] { scanAgain(code); });
    return row;
}

// Makes all rows anew from the journal, whichever tab is in front, so the number on the tab is
// right even while the other list is shown.
void ScanJournalPage::showScans()
{
    const QList<ScanJournalEntry> &entries = m_scanJournal.entries();
    QList<QPushButton *> rows;
    rows.reserve(entries.size());
    for (const ScanJournalEntry &entry : entries)
        rows << scanRow(entry);
    m_scans->setButtons(rows);
    m_scansStale = false;
    m_noScans->setVisible(rows.isEmpty());
    m_scansTab->setText(QStringLiteral("Scans (%1)").arg(entries.size()));
}

// Works like showScans(), with the printer as the badge, but its rows get no click handler: a
// print job is only shown here, not started again.
void ScanJournalPage::showPrintJobs()
{
    const QList<PrintJournalEntry> &entries = m_printJournal.entries();
    QList<QPushButton *> rows;
    rows.reserve(entries.size());
    for (const PrintJournalEntry &job : entries) {
        QString state = PrintJournalEntry::stateText(job.state);
        if (!job.reason.isEmpty())
            state += QStringLiteral(" \u2014 ") + job.reason;
        ContentButton *row = journalRow(job.time, job.printer, job.what, state, toneOf(job.state));
        row->setProperty("printJobId", job.id);
        rows << row;
    }
    m_printJobs->setButtons(rows);
    m_printJobsStale = false;
    m_noPrintJobs->setVisible(rows.isEmpty());
    m_printJobsTab->setText(QStringLiteral("Print jobs (%1)").arg(entries.size()));
}

// Brings all tone controls in line with the preferences. It runs after each change made here, so
// the controls show what is stored and not what was asked for.
void ScanJournalPage::showTones()
{
    const ScanToneSettings &tones = m_preferences.scanTones();
    {
        // Without the blocker a changed state would emit toggled, whose handler writes the
        // preference and calls this method again. The inner scope ends the blocking right after
        // the update.
        const QSignalBlocker quiet(m_tonesSwitch);
        m_tonesSwitch->setChecked(tones.enabled);
    }
    m_tonesSwitch->setText(tones.enabled ? QStringLiteral("Tones on") : QStringLiteral("Tones off"));
    m_volume->setText(QString::number(tones.volume) + QStringLiteral(" %"));
    m_volume->setEnabled(tones.enabled);
    // Each volume button is off at its own end of the range: at 0 only the plus works, at 100 only
    // the minus. With the tones off, neither does.
    m_volumeDown->setEnabled(tones.enabled && tones.volume > 0);
    m_volumeUp->setEnabled(tones.enabled && tones.volume < 100);
}

// Steps from the stored volume rather than from the label, then shows the value the preferences
// hold afterwards, not the sum worked out here.
void ScanJournalPage::changeVolume(int delta)
{
    m_preferences.setScanVolume(m_preferences.scanTones().volume + delta);
    showTones();
}
