#pragma once

#include <QPointer>
#include <QQueue>
#include <QFrame>
#include <QWidget>

#include <functional>

class PaperTrailClient;
class QTimer;

/// A dialog's card; `finish` closes it once with the operator's answer.
class DialogFrame : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;
    void finish(bool accepted);
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    void finished(bool accepted);

private:
    bool m_finished = false;
};

/// Carries a dialog's answer to the coroutine waiting for it.
class DialogAnswer : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void given(bool accepted);
};

/// Lives on a top-level window and carries its modal dialogs, its banner queue and the remote log
/// that records what the operator was shown.
class OverlayHost : public QObject
{
    Q_OBJECT
public:
    /// Gives `window` its host, writing what it shows to `log` (which outlives the window).
    static OverlayHost *install(QWidget *window, PaperTrailClient &log);
    /// The host of the context's window (of the active window without a context); a window
    /// without an installed host gets one that logs nothing.
    static OverlayHost *forWidget(QWidget *context);

    /// The log of the window's station; nullptr for a host that logs nothing.
    PaperTrailClient *log() const { return m_log; }

    /// Shows `dialog` centred over a dimmed window until it finishes; a tap outside finishes it with false.
    void showDialog(DialogFrame *dialog);
    int openDialogs() const { return static_cast<int>(m_dialogs.size()); }
    DialogFrame *topDialog() const { return m_dialogs.isEmpty() ? nullptr : m_dialogs.last().dialog; }

    /// Queues a banner; it shows at the bottom of the window, which keeps a strip free for it meanwhile.
    void enqueueBanner(const QString &message, bool warning);
    /// A banner with a button beside its text (e.g. "Try again"); a press runs `action` and takes the
    /// banner away.
    void enqueueBanner(const QString &message, bool warning, const QString &actionText, std::function<void()> action);
    QString visibleBannerText() const;
    int queuedBanners() const { return static_cast<int>(m_banners.size()); }

    static constexpr int kBannerMs = 10000;
    /// Banners waiting behind the one shown, at most: a burst of failed scans would otherwise leave
    /// minutes of outdated banners. The oldest waiting banner without a button makes room first.
    static constexpr int kMaxWaitingBanners = 5;

Q_SIGNALS:
    /// A banner was put in the queue (shown at once when none is up).
    void bannerQueued(const QString &message, bool warning);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OverlayHost(QWidget *window, PaperTrailClient *log);
    struct Banner;
    void enqueue(Banner banner);
    void showNextBanner();
    void layoutOverlays();

    QWidget *m_window;
    PaperTrailClient *m_log;
    struct Banner { QString message; bool warning; QString actionText = {}; std::function<void()> action = {}; };
    QQueue<Banner> m_banners;
    QPointer<QFrame> m_banner;
    QTimer *m_bannerTimer;
    /// The window's own margins, which a banner's strip is added to while it shows.
    QMargins m_windowMargins;
    struct OpenDialog { QWidget *scrim; DialogFrame *dialog; QPointer<QWidget> previousFocus; };
    void dialogFinished(DialogFrame *dialog);
    QList<OpenDialog> m_dialogs;
};
