/*
 * Draws the state of the station, its services, the message bus listener and label printing, as
 * reported by a StationStatus that the page takes over. The changed signal runs redraw, which
 * deletes the rows and builds them again section by section. place puts a section's rows on the
 * page and appends them to m_shown; showSummary then counts that list and makes one button per
 * problem that scrolls to its row. The tone words "good", "bad", "waiting" and "neutral" link
 * these steps: they mark the badges and decide both the order of the rows and the summary.
 */
#include "ui/status/station_status_page.h"

#include "core/station/station_status.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/flow_layout.h"

#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kBadgeWidth = 250;
constexpr int kDotsMs = 400;

// A time of today is shown without its date, for example 14:05:09, one of another day with it; an
// invalid time gives an empty text.
QString timeText(const QDateTime &at)
{
    if (!at.isValid())
        return {};
    return at.date() == QDate::currentDate() ? at.toString(QStringLiteral("HH:mm:ss"))
                                             : at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QLabel *label(const QString &text, const QString &objectName, QWidget *parent, bool wrap = true)
{
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(objectName);
    shown->setWordWrap(wrap);
    // Error texts and queue names come from outside the page: as plain text, markup in them is
    // shown as written instead of being interpreted.
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

/// One row: a title, lines under it (empty ones left out; the `error` line in red), and a state
/// word in its colour at the right ("good", "bad", "waiting" or "neutral").
QFrame *statusRow(const QString &title, const QStringList &lines, const QString &error, const QString &state,
                  const char *tone, QWidget *parent)
{
    auto *row = new QFrame(parent);
    row->setObjectName(QStringLiteral("statusRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, QStringLiteral("statusTitle"), row));
    for (const QString &line : lines) {
        if (!line.isEmpty())
            texts->addWidget(label(line, QStringLiteral("statusDetail"), row));
    }
    if (!error.isEmpty())
        texts->addWidget(label(error, QStringLiteral("statusError"), row));
    layout->addLayout(texts, 1);
    auto *badge = label(state, QStringLiteral("statusBadge"), row, false);
    badge->setProperty("tone", tone);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedWidth(kBadgeWidth);
    layout->addWidget(badge, 0, Qt::AlignTop);
    row->setAccessibleName(title + QLatin1Char(' ') + state);
    return row;
}

const char *toneOf(ServiceStatus::State state)
{
    switch (state) {
    case ServiceStatus::State::reachable:
        return "good";
    case ServiceStatus::State::unreachable:
        return "bad";
    case ServiceStatus::State::checking:
        return "waiting";
    // notChecked ends up as "neutral", which showSummary counts neither as passing nor as a
    // problem.
    case ServiceStatus::State::notChecked:
        break;
    }
    return "neutral";
}

const char *toneOf(PrinterQueue::State state)
{
    switch (state) {
    case PrinterQueue::State::idle:
        return "good";
    case PrinterQueue::State::printing:
        return "waiting";
    case PrinterQueue::State::stopped:
        return "bad";
    }
    return "neutral";
}

// Empties the layout but keeps the layout itself, ready for new rows. takeAt hands over each item,
// so what it returns has to be deleted here.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Gone at once: nothing may find the rows of an earlier state (no row's own signal calls here).
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clear(inner);
        // A widget's item does not own the widget, hence the separate delete above. For a nested
        // layout, item is that layout itself, emptied by the recursive call.
        delete item;
    }
}

// The last answer and the last error are independent: a service with both times valid shows both
// lines, one with neither shows neither.
QFrame *serviceRow(const ServiceStatus &service, QWidget *parent)
{
    QString answer;
    if (service.answeredAt.isValid()) {
        answer = QStringLiteral("Last answer %1 in %2 ms").arg(timeText(service.answeredAt), QString::number(service.durationMs));
        if (!service.answered.isEmpty())
            answer += QStringLiteral(" (%1)").arg(service.answered);
    }
    QString error;
    if (service.failedAt.isValid()) {
        // A negative duration is left out: 120 gives "after 120 ms", -1 only the time and the
        // error.
        error = service.failedAfterMs >= 0
            ? QStringLiteral("Last error %1 after %2 ms: %3")
                  .arg(timeText(service.failedAt), QString::number(service.failedAfterMs), service.error)
            : QStringLiteral("Last error %1: %2").arg(timeText(service.failedAt), service.error);
    }
    return statusRow(service.title, {service.checked, answer}, error, service.word(),
                     toneOf(service.state), parent);
}

/// How the summary names a service: its title, shorter where the title is long.
QString summaryName(const ServiceStatus &service)
{
    return service.probe.kind == ServiceKind::messageBus ? QStringLiteral("Message broker") : service.title;
}

} // namespace

// m_summary is the parent of m_summaryLine and has to be initialised before it, which depends on
// the order in which the members are declared.
StationStatusPage::StationStatusPage(const PageContext &context, StationStatus *status, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Station status"), parent)
    , m_status(status)
    , m_checkNow(new QPushButton(QStringLiteral("Check now"), this))
    , m_checking(label(QString(), QStringLiteral("checkingLabel"), this, false))
    , m_checkingDots(new QTimer(this))
    , m_scroll(new QScrollArea(this))
    , m_body(new QWidget)
    , m_summary(new QWidget(this))
    , m_summaryLine(label(QString(), QStringLiteral("statusSummary"), m_summary, false))
{
    // From here on the page owns the status object and deletes it as its child.
    m_status->setParent(this);

    // The busy sign sits beside the button: the page stays readable and scrollable while checking.
    m_checking->setMinimumWidth(190);
    m_checking->setVisible(false);
    appBar()->addAction(m_checking);
    m_checkNow->setObjectName(QStringLiteral("checkNowButton"));
    m_checkNow->setFocusPolicy(Qt::NoFocus);
    m_checkNow->setMinimumWidth(220);
    appBar()->addAction(m_checkNow);
    m_checkingDots->setInterval(kDotsMs);
    connect(m_checkingDots, &QTimer::timeout, this, [this] {
        // Counts 0, 1, 2, 3 and starts over, so at 400 ms a step the dots repeat every 1.6
        // seconds.
        m_dots = (m_dots + 1) % 4;
        m_checking->setText(QStringLiteral("Checking") + QString(m_dots, QLatin1Char('.')));
    });

    // The column must exist before the calls below, since section() fetches it from m_body and
    // appends to it; the order of the calls is the order on the page.
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(10);
    m_facts = section(QStringLiteral("This station"), QStringLiteral("factsSection"));
    m_services = section(QStringLiteral("Services"), QStringLiteral("servicesSection"));
    m_listener = section(QStringLiteral("Message bus listener"), QStringLiteral("listenerSection"));
    m_printing = section(QStringLiteral("Label printing"), QStringLiteral("printingSection"));
    column->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("statusScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_body);
    // The summary stays above the rows: what is wrong shows without scrolling.
    m_summary->setObjectName(QStringLiteral("statusSummaryLine"));
    (new FlowLayout(m_summary))->addWidget(m_summaryLine);
    m_summaryLine->setMinimumHeight(64);
    contentLayout()->addWidget(m_summary);
    contentLayout()->addWidget(m_scroll, 1);

    connect(m_checkNow, &QPushButton::clicked, m_status, &StationStatus::checkNow);
    connect(m_status, &StationStatus::checkingChanged, this, &StationStatusPage::showChecking);
    connect(m_status, &StationStatus::changed, this, &StationStatusPage::redraw);
    // Fills the page with what the status object already holds. It needs the sections and the
    // summary line above; the check below starts only once the event loop runs.
    redraw();
    // Checked on opening: whoever opens this page wants to know now.
    QTimer::singleShot(0, m_status, &StationStatus::checkNow);
}

// Appends a heading and an empty layout for rows to the page. Only the returned row layout is
// cleared by redraw, so the heading survives. The cast relies on the constructor giving m_body a
// QVBoxLayout.
QVBoxLayout *StationStatusPage::section(const QString &title, const QString &objectName)
{
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());
    auto *heading = label(title, QStringLiteral("statusSection"), m_body, false);
    column->addWidget(heading);
    auto *rows = new QVBoxLayout;
    rows->setObjectName(objectName);
    rows->setSpacing(8);
    column->addLayout(rows);
    return rows;
}

// The button is disabled for the whole check, so a second one cannot be started from it. Text and
// dot count are reset both ways, so the next check begins without dots.
void StationStatusPage::showChecking(bool checking)
{
    m_checkNow->setEnabled(!checking);
    m_checking->setVisible(checking);
    m_dots = 0;
    m_checking->setText(QStringLiteral("Checking"));
    if (checking)
        m_checkingDots->start();
    else
        m_checkingDots->stop();
}

// Rebuilds the whole page instead of updating single rows. The steps have an order: m_shown is
// emptied, services, listener and printing refill it, and the summary is drawn last from the
// result.
void StationStatusPage::redraw()
{
    // This station: what it is, where it works and who works on it.
    clear(m_facts);
    const StationStatus::Facts facts = m_status->facts();
    auto *factsFrame = new QFrame(m_body);
    factsFrame->setObjectName(QStringLiteral("statusRow"));
    auto *grid = new QGridLayout(factsFrame);
    grid->setContentsMargins(16, 10, 16, 10);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(6);
    QString token;
    if (facts.tokenRenewsAt.isValid())
        token = QStringLiteral("renews after %1, expires %2")
                    .arg(facts.tokenRenewsAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                         facts.tokenExpiresAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    const QList<QPair<QString, QString>> rows{
        {QStringLiteral("Program version"), facts.version.isEmpty() ? QStringLiteral("unknown") : facts.version},
        {QStringLiteral("Configuration file"),
         facts.configProblem.isEmpty() ? facts.configPath : facts.configPath + QStringLiteral(" (") + facts.configProblem + QLatin1Char(')')},
        {QStringLiteral("Station"), facts.appId.isEmpty() ? facts.stationName
                                                          : facts.stationName + QStringLiteral(", application id ") + facts.appId},
        {QStringLiteral("Location"), facts.location},
        {QStringLiteral("Computer"), facts.computer},
        {QStringLiteral("Operator"), facts.operatorEmail.isEmpty() ? QStringLiteral("nobody signed in") : facts.operatorEmail},
        {QStringLiteral("Operator's token"), token.isEmpty() ? QStringLiteral("none") : token},
    };
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(label(rows[i].first, QStringLiteral("factKey"), factsFrame, false), i, 0, Qt::AlignTop);
        auto *value = label(rows[i].second, QStringLiteral("factValue"), factsFrame);
        value->setTextInteractionFlags(Qt::NoTextInteraction);
        grid->addWidget(value, i, 1);
    }
    grid->setColumnStretch(1, 1);
    m_facts->addWidget(factsFrame);

    // Emptied together with the rows: its entries point to frames that the clear calls delete. The
    // facts above are not checks and do not go into it.
    m_shown.clear();
    clear(m_services);
    QList<ShownRow> services;
    for (const ServiceStatus &service : m_status->services())
        services.append({serviceRow(service, m_body), summaryName(service), QString::fromLatin1(toneOf(service.state))});
    place(m_services, services);

    clear(m_listener);
    const StationStatus::Listener listener = m_status->listener();
    QString state;
    // The starting tone serves notListening, which sets only the word; listening and opening
    // choose their own.
    const char *tone = "bad";
    switch (listener.state) {
    case StationStatus::Listener::State::listening:
        state = QStringLiteral("listening");
        tone = "good";
        break;
    case StationStatus::Listener::State::opening:
        state = QStringLiteral("connecting…");
        // Connecting again after a failure is still down.
        tone = listener.failure.isEmpty() ? "waiting" : "bad";
        break;
    case StationStatus::Listener::State::notListening:
        state = QStringLiteral("not listening");
        break;
    }
    // A single row, but placed like the others, so that a listener that is down gets its button in
    // the summary.
    place(m_listener, {{statusRow(QStringLiteral("Sign-ins and print jobs from Quillon-Mobile"),
                                  {listener.target.isEmpty() ? QStringLiteral("no broker set yet") : listener.target},
                                  listener.failure.isEmpty() ? QString() : QStringLiteral("Last error: ") + listener.failure,
                                  state, tone, m_body),
                        QStringLiteral("Bus listener"), QString::fromLatin1(tone)}});

    clear(m_printing);
    const QString chosen = m_status->chosenPrinter();
    const QString owner = m_status->printerOwner();
    QString printerLine = chosen.isEmpty() ? QStringLiteral("No label printer chosen") : chosen;
    if (!owner.isEmpty())
        printerLine += QStringLiteral(" (of station %1)").arg(owner);
    // These stand when no queue below has the chosen printer's name; a queue with that name
    // replaces both with its own state.
    const char *chosenTone = chosen.isEmpty() ? "bad" : "good";
    QString chosenState = chosen.isEmpty() ? QStringLiteral("none") : QStringLiteral("chosen");
    for (const PrinterQueue &queue : m_status->queues()) {
        if (queue.name == chosen) {
            chosenState = PrinterQueue::stateWord(queue.state);
            chosenTone = toneOf(queue.state);
        }
    }
    QList<ShownRow> printing;
    const auto addPrinting = [&](QFrame *row, const QString &name, const char *rowTone) {
        printing.append({row, name, QString::fromLatin1(rowTone)});
    };
    addPrinting(statusRow(QStringLiteral("Label printer: ") + printerLine, {}, {}, chosenState, chosenTone, m_body),
                QStringLiteral("Label printer"), chosenTone);
    const QString queuesTitle = QStringLiteral("Printer queues (CUPS)");
    // The first case that applies gives one row: not read yet, failed to read, or read and empty.
    // When the read succeeded and found queues, no such row is added, as each queue has its own
    // below.
    if (!m_status->queuesRead()) {
        addPrinting(statusRow(queuesTitle, {QStringLiteral("reading…")}, {}, QStringLiteral("checking…"), "waiting", m_body),
                    queuesTitle, "waiting");
    } else if (!m_status->queuesProblem().isEmpty()) {
        addPrinting(statusRow(queuesTitle, {}, m_status->queuesProblem(), QStringLiteral("unknown"), "bad", m_body),
                    queuesTitle, "bad");
    } else if (m_status->queues().isEmpty()) {
        addPrinting(statusRow(queuesTitle, {QStringLiteral("no printer queue on this computer")}, {}, QStringLiteral("none"),
                              "neutral", m_body),
                    queuesTitle, "neutral");
    }
    // The chosen printer's queue appears here as well as in the label printer row, so when it is
    // stopped the summary counts two problems.
    for (const PrinterQueue &queue : m_status->queues()) {
        QStringList marks;
        if (queue.isDefault)
            marks << QStringLiteral("default");
        if (queue.name == chosen)
            marks << QStringLiteral("label printer");
        const QString title = QStringLiteral("Queue ") + queue.name
            + (marks.isEmpty() ? QString() : QStringLiteral(" (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
        QStringList lines;
        QString problem;
        if (queue.state == PrinterQueue::State::stopped)
            problem = QStringLiteral("Stopped: ") + (queue.reason.isEmpty() ? QStringLiteral("no reason given") : queue.reason);
        else if (!queue.reason.isEmpty())
            lines << queue.reason;
        // Appended, not assigned, so a stopped queue can show both: "Stopped: no reason given;
        // Rejects new jobs: paused".
        if (!queue.accepting)
            problem += (problem.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("Rejects new jobs: ")
                + (queue.rejectReason.isEmpty() ? QStringLiteral("no reason given") : queue.rejectReason);
        addPrinting(statusRow(title, lines, problem, PrinterQueue::stateWord(queue.state), toneOf(queue.state), m_body),
                    QStringLiteral("Queue ") + queue.name, toneOf(queue.state));
    }
    place(m_printing, printing);
    showSummary();
}

void StationStatusPage::place(QVBoxLayout *section, QList<ShownRow> rows)
{
    // Problems move to the top of their section and the order is otherwise kept: good A, bad B,
    // waiting C, bad D becomes B, D, A, C. m_shown gets the same order, and with it the summary's
    // buttons.
    std::stable_partition(rows.begin(), rows.end(), [](const ShownRow &row) { return row.tone == QLatin1String("bad"); });
    for (const ShownRow &row : std::as_const(rows)) {
        section->addWidget(row.frame);
        m_shown.append(row);
    }
}

void StationStatusPage::showSummary()
{
    auto *line = static_cast<FlowLayout *>(m_summary->layout());
    // Everything after the summary's own words is a problem's button of the last redraw.
    while (line->count() > 1) {
        QLayoutItem *item = line->takeAt(1);
        // Deleted at once, not by deleteLater: summaryText() collects the buttons from the
        // children of m_summary and would still find the old ones. The layout item does not own
        // its widget, so both are deleted.
        delete item->widget();
        delete item;
    }
    int passing = 0;
    int waiting = 0;
    QList<ShownRow> problems;
    for (const ShownRow &row : std::as_const(m_shown)) {
        if (row.tone == QLatin1String("good"))
            ++passing;
        else if (row.tone == QLatin1String("waiting"))
            ++waiting;
        else if (row.tone == QLatin1String("bad"))
            problems.append(row);
    }
    // Neutral rows are left out of the total: five good, one waiting and two neutral give "5 of 6
    // checks pass, 1 still checking".
    const int checks = passing + waiting + static_cast<int>(problems.size());
    QString text;
    if (!problems.isEmpty())
        text = problems.size() == 1 ? QStringLiteral("1 problem:") : QStringLiteral("%1 problems:").arg(problems.size());
    else if (waiting > 0)
        text = QStringLiteral("%1 of %2 checks pass, %3 still checking")
                   .arg(QString::number(passing), QString::number(checks), QString::number(waiting));
    else
        text = QStringLiteral("All %1 checks pass").arg(checks);
    m_summaryLine->setText(text);
    m_summaryLine->setProperty("tone", problems.isEmpty() ? (waiting > 0 ? "waiting" : "good") : "bad");
    m_summaryLine->style()->unpolish(m_summaryLine);
    m_summaryLine->style()->polish(m_summaryLine);
    for (const ShownRow &problem : std::as_const(problems)) {
        auto *button = new QPushButton(problem.name, m_summary);
        button->setObjectName(QStringLiteral("problemLink"));
        button->setFocusPolicy(Qt::NoFocus);
        // The frame is held by QPointer, which turns null when a redraw deletes the row; a click
        // then does nothing.
        connect(button, &QPushButton::clicked, this, [this, row = QPointer<QFrame>(problem.frame)] {
            // The row's top within m_body is the scroll position that brings it to the upper edge;
            // the scroll bar limits the value to its range.
            if (row)
                m_scroll->verticalScrollBar()->setValue(row->mapTo(m_body, QPoint(0, 0)).y());
        });
        line->addWidget(button);
    }
}

QString StationStatusPage::summaryText() const
{
    QStringList names;
    // The buttons are found in the order they were created, which is that of the problems. The
    // result reads, for example, "2 problems: Bus listener, Label printer".
    for (const QPushButton *button : m_summary->findChildren<QPushButton *>(QStringLiteral("problemLink")))
        names << button->text();
    return names.isEmpty() ? m_summaryLine->text() : m_summaryLine->text() + QLatin1Char(' ') + names.join(QStringLiteral(", "));
}
