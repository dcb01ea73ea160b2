/*
 * Puts dialogs and timed banners over a window and lays them out again whenever it is resized.
 * Each dialog sits in a scrim of its own; finishing it, by a button or a tap outside, removes the
 * scrim and gives the focus back. Banners wait in a queue, and a null `m_banner` means that the
 * next may be shown. Both the timer and a banner's action button clear it before they move on.
 */
#include "ui/shell/overlay_host.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

/// Dims the window behind a dialog and reports taps that miss the dialog.
class Scrim : public QWidget
{
public:
    Scrim(QWidget *parent, std::function<void()> onOutsideTap)
        : QWidget(parent)
        , m_onOutsideTap(std::move(onOutsideTap))
    {
        // The application's stylesheet dims it by name: a rule of its own would reach the dialog on it.
        setObjectName(QStringLiteral("dialogScrim"));
        setAttribute(Qt::WA_StyledBackground, true);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press that the dialog leaves unhandled travels up to the scrim as well; only a point
        // with no child under it counts as outside.
        if (childAt(event->position().toPoint()) == nullptr)
            m_onOutsideTap();
    }

private:
    std::function<void()> m_onOutsideTap;
};

} // namespace

void DialogFrame::finish(bool accepted)
{
    // Only the first answer counts. The flag is set before the signal, so a listener that calls
    // `finish` again changes nothing.
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finished(accepted);
}

// The window's margins at this moment are the base to which a banner's strip is added and to which
// the window returns, so margins set by other code later are overwritten by the next layout.
OverlayHost::OverlayHost(QWidget *window, PaperTrailClient *log)
    : QObject(window)
    , m_window(window)
    , m_log(log)
    , m_bannerTimer(new QTimer(this))
    , m_windowMargins(window->contentsMargins())
{
    setObjectName(QStringLiteral("overlayHost"));
    window->installEventFilter(this);
    m_bannerTimer->setSingleShot(true);
    m_bannerTimer->setObjectName(QStringLiteral("bannerTimer"));
    connect(m_bannerTimer, &QTimer::timeout, this, [this] {
        if (m_banner)
            m_banner->deleteLater();
        m_banner = nullptr;
        showNextBanner();
    });
}

// A null context means the active window. A window without a host gets one here, with no log, so
// its messages are shown but not logged.
OverlayHost *OverlayHost::forWidget(QWidget *context)
{
    QWidget *window = context ? context->window() : QApplication::activeWindow();
    if (!window)
        return nullptr;
    if (auto *host = window->findChild<OverlayHost *>(QStringLiteral("overlayHost"), Qt::FindDirectChildrenOnly))
        return host;
    return new OverlayHost(window, nullptr);
}

OverlayHost *OverlayHost::install(QWidget *window, PaperTrailClient &log)
{
    // `forWidget` finds the host by its name, so an earlier one has to go before the new one is
    // made.
    if (auto *host = window->findChild<OverlayHost *>(QStringLiteral("overlayHost"), Qt::FindDirectChildrenOnly))
        delete host;
    return new OverlayHost(window, &log);
}

bool OverlayHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        layoutOverlays();
    return false;
}

void OverlayHost::layoutOverlays()
{
    for (const OpenDialog &d : m_dialogs) {
        d.scrim->setGeometry(m_window->rect());
        // At most 90% of the window, but at least 480 wide, and never larger than the window. For
        // a hint of 300, a window 1000 wide gives 480 and a window 400 wide gives 400; a hint of
        // 1100 in the wider window gives 900.
        const QSize size = d.dialog->sizeHint().boundedTo(m_window->size() * 0.9).expandedTo(QSize(480, 0));
        d.dialog->resize(size.boundedTo(m_window->size()));
        d.dialog->move((m_window->width() - d.dialog->width()) / 2, (m_window->height() - d.dialog->height()) / 2);
    }
    // The page gives the banner its strip at the bottom while it shows: a banner over the page
    // would hide the page's last controls (a Cancel, a Print) for ten seconds.
    QMargins room = m_windowMargins;
    if (m_banner) {
        const int margin = 16;
        const int width = m_window->width() - 2 * margin;
        // The text wraps, so the height depends on the width; the size hint serves when the banner
        // reports no such height.
        const int height = m_banner->heightForWidth(width) > 0 ? m_banner->heightForWidth(width)
                                                                : m_banner->sizeHint().height();
        m_banner->setGeometry(margin, m_window->height() - height - margin, width, height);
        m_banner->raise();
        // A banner 60 high adds 92 to the bottom margin: its height and 16 above and below.
        room.setBottom(room.bottom() + height + 2 * margin);
    }
    if (m_window->contentsMargins() != room)
        m_window->setContentsMargins(room);
}

void OverlayHost::showDialog(DialogFrame *dialog)
{
    auto *scrim = new Scrim(m_window, [dialog] { dialog->finish(false); });
    dialog->setParent(scrim);
    // The focus is noted before the dialog takes it, so that closing can give it back.
    m_dialogs.append({scrim, dialog, QApplication::focusWidget()});
    connect(dialog, &DialogFrame::finished, this, [this, dialog] { dialogFinished(dialog); });
    layoutOverlays();
    scrim->show();
    scrim->raise();
    dialog->show();
    dialog->setFocus(Qt::PopupFocusReason);
}

void OverlayHost::dialogFinished(DialogFrame *dialog)
{
    // Searched by identity, so stacked dialogs may finish in any order.
    for (qsizetype i = 0; i < m_dialogs.size(); ++i) {
        if (m_dialogs[i].dialog != dialog)
            continue;
        const OpenDialog closed = m_dialogs.takeAt(i);
        closed.scrim->hide();
        // This runs inside the dialog's own signal, and the dialog is a child of the scrim:
        // deleting at once would destroy the sender while it is still emitting.
        closed.scrim->deleteLater();
        // The page under the dialog gets the keyboard back, so the next scan reaches it.
        if (closed.previousFocus)
            closed.previousFocus->setFocus(Qt::PopupFocusReason);
        return;
    }
}

void OverlayHost::enqueueBanner(const QString &message, bool warning)
{
    enqueue({message, warning});
}

void OverlayHost::enqueueBanner(const QString &message, bool warning, const QString &actionText,
                                std::function<void()> action)
{
    enqueue({message, warning, actionText, std::move(action)});
}

void OverlayHost::enqueue(Banner banner)
{
    // Copied first, because the banner is moved into the queue before the signal needs its values.
    const QString message = banner.message;
    const bool warning = banner.warning;
    if (m_banners.size() >= kMaxWaitingBanners) {
        // A full queue drops its oldest banner without an action, or the oldest of all when each
        // has one. Of A with an action, then B and C without, B goes. The banner on show is no
        // longer in the queue.
        const auto plain = std::find_if(m_banners.begin(), m_banners.end(), [](const Banner &waiting) { return !waiting.action; });
        m_banners.erase(plain != m_banners.end() ? plain : m_banners.begin());
    }
    m_banners.enqueue(std::move(banner));
    if (!m_banner)
        showNextBanner();
    Q_EMIT bannerQueued(message, warning);
}

QString OverlayHost::visibleBannerText() const
{
    if (!m_banner)
        return {};
    const auto *label = m_banner->findChild<QLabel *>();
    return label ? label->text() : QString();
}

void OverlayHost::showNextBanner()
{
    if (m_banners.isEmpty()) {
        // With no banner left, this layout gives the strip at the bottom back to the page.
        layoutOverlays();
        return;
    }
    const Banner next = m_banners.dequeue();
    auto *banner = new QFrame(m_window);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setProperty("warning", next.warning);
    banner->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Neither the banner nor its button takes the focus, so the keyboard stays with the page when
    // one is tapped.
    banner->setFocusPolicy(Qt::NoFocus);
    auto *label = new QLabel(next.message, banner);
    label->setWordWrap(true);
    auto *layout = new QHBoxLayout(banner);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->addWidget(label, 1);
    if (next.action) {
        auto *button = new QPushButton(next.actionText, banner);
        button->setObjectName(QStringLiteral("bannerAction"));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, banner, action = next.action] {
            // The banner goes first: the action may queue the next one.
            if (m_banner == banner) {
                m_bannerTimer->stop();
                // Deleted later, because the clicked button is the banner's child and this handler
                // is still running.
                banner->deleteLater();
                m_banner = nullptr;
            }
            action();
            // A banner queued by the action is already on show by now, since `enqueue` found none;
            // showing another would displace it.
            if (!m_banner)
                showNextBanner();
        });
        layout->addWidget(button);
    }
    m_banner = banner;
    // Placed before it is shown, so it appears at its final position with the page already moved
    // up.
    layoutOverlays();
    banner->show();
    m_bannerTimer->start(kBannerMs);
}
