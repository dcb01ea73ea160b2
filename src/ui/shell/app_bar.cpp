#include "ui/shell/app_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_fullTitle(title)
    , m_back(new QPushButton(QStringLiteral("\u2190"), this))
    , m_actions(new QHBoxLayout)
    , m_journal(new QPushButton(QStringLiteral("Scans"), this))
    , m_flashTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    // As tall as its buttons need (a bordered button of the stylesheet is 80 high), however much the
    // page below would like the room: a page that changes its buttons later would otherwise get
    // the bar laid out for the buttons it had first.
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    // The title takes the room the bar's buttons leave and is shortened in the middle to fit it (a
    // file's path as title keeps its start and its name).
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->installEventFilter(this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setFixedWidth(72);
    m_back->setFocusPolicy(Qt::NoFocus);
    // A tap target as tall as the bar allows; kept narrow so a long title keeps its room.
    m_journal->setObjectName(QStringLiteral("journalButton"));
    m_journal->setAccessibleName(QStringLiteral("Scan journal"));
    m_journal->setToolTip(QStringLiteral("Scan journal"));
    m_journal->setFocusPolicy(Qt::NoFocus);
    m_journal->setMinimumSize(112, 64);
    m_flashTimer->setSingleShot(true);
    m_flashTimer->setInterval(kFlashMs);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(m_back);
    layout->addWidget(m_title, 1);
    layout->addLayout(m_actions);
    layout->addSpacing(8);
    layout->addWidget(m_journal);
    connect(m_back, &QPushButton::clicked, this, &AppBar::backRequested);
    connect(m_journal, &QPushButton::clicked, this, &AppBar::journalRequested);
    connect(m_flashTimer, &QTimer::timeout, this, [this] {
        m_flash.clear();
        applyTone();
    });
}

void AppBar::setTitle(const QString &title)
{
    m_fullTitle = title;
    fitTitle();
}

QString AppBar::title() const { return m_fullTitle; }

void AppBar::fitTitle()
{
    const QString shown = m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideMiddle, m_title->contentsRect().width());
    if (m_title->text() != shown)
        m_title->setText(shown);
}

bool AppBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        fitTitle();
    return QWidget::eventFilter(watched, event);
}

void AppBar::setTone(const QString &tone)
{
    m_tone = tone;
    applyTone();
}

void AppBar::flash(bool good)
{
    m_flash = good ? QStringLiteral("good") : QStringLiteral("bad");
    applyTone();
    m_flashTimer->start();
}

QString AppBar::flashing() const
{
    return m_flash;
}

void AppBar::applyTone()
{
    const QString tone = m_flash.isEmpty() ? m_tone : m_flash;
    if (property("tone").toString() == tone)
        return;
    // The application's stylesheet colours the bar by its tone; a changed property needs a new polish.
    setProperty("tone", tone);
    style()->unpolish(this);
    style()->polish(this);
}

void AppBar::setBackVisible(bool visible) { m_back->setVisible(visible); }

void AppBar::addAction(QWidget *widget)
{
    widget->setFocusPolicy(Qt::NoFocus);
    m_actions->addWidget(widget);
}
