#pragma once

#include <QPointer>
#include <QQueue>
#include <QFrame>
#include <QWidget>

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

/// Lives on a top-level window and carries its modal dialogs and its banner queue.
class OverlayHost : public QObject
{
    Q_OBJECT
public:
    static OverlayHost *forWidget(QWidget *context);

    /// Shows `dialog` centred over a dimmed window until it finishes; a tap outside finishes it with false.
    void showDialog(DialogFrame *dialog);
    int openDialogs() const { return static_cast<int>(m_dialogs.size()); }
    DialogFrame *topDialog() const { return m_dialogs.isEmpty() ? nullptr : m_dialogs.last().dialog; }

    void enqueueBanner(const QString &message, bool warning);
    QString visibleBannerText() const;
    int queuedBanners() const { return static_cast<int>(m_banners.size()); }

    static constexpr int kBannerMs = 10000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OverlayHost(QWidget *window);
    void showNextBanner();
    void layoutOverlays();

    QWidget *m_window;
    struct Banner { QString message; bool warning; };
    QQueue<Banner> m_banners;
    QPointer<QFrame> m_banner;
    QTimer *m_bannerTimer;
    struct OpenDialog { QWidget *scrim; DialogFrame *dialog; QPointer<QWidget> previousFocus; };
    void dialogFinished(DialogFrame *dialog);
    QList<OpenDialog> m_dialogs;
};
