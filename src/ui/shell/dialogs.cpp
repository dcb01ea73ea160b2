/*
 * Builds the modal dialogs and the banners and hands them to the overlay host of the context's
 * window. The outer functions write the log line first and then call the plain ones that only
 * show. A dialog's coroutine waits until the frame finishes and returns its answer; without a host
 * a dialog answers false and a banner is dropped.
 */
#include "ui/shell/dialogs.h"

#include "core/network/paper_trail_client.h"
#include "ui/shell/overlay_host.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *addText(QVBoxLayout *layout, const QString &text, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(label);
    return label;
}

// The log of the context's window: it outlives the window, the context may not outlive a dialog.
PaperTrailClient *logOf(QWidget *context)
{
    OverlayHost *host = OverlayHost::forWidget(context);
    // Null also when the host was made without a log; `logLine` accepts that and writes nothing.
    return host ? host->log() : nullptr;
}

void logLine(PaperTrailClient *log, const QString &message, bool warning)
{
    if (!log)
        return;
    if (warning)
        log->sendWarningMessageToPaperTrail(message);
    else
        log->sendInfoMessageToPaperTrail(message);
}

// Takes over `dialog`: it is deleted here when there is no host, and otherwise becomes a child of
// the host's scrim and goes with it.
QCoro::Task<bool> runDialog(QWidget *context, DialogFrame *dialog)
{
    OverlayHost *host = OverlayHost::forWidget(context);
    if (!host) {
        delete dialog;
        co_return false;
    }
    // The dialog is deleted as soon as it finishes, before a queued resume on it would run; the
    // answer is relayed through an object that lives in this coroutine until it has resumed.
    DialogAnswer answer;
    // Connected before the dialog is shown, so the relay is in place before the operator can
    // answer.
    QObject::connect(dialog, &DialogFrame::finished, &answer, &DialogAnswer::given);
    host->showDialog(dialog);
    co_return co_await qCoro(&answer, &DialogAnswer::given);
}

} // namespace

QCoro::Task<void> Dialogs::showWarningDialog(QWidget *context, const QString &message)
{
    // A QCoro task runs at once up to its first wait, so `context` and `message` are read while
    // the caller's call is still going on. Nothing may use them after the `co_await`, when the
    // page may be gone.
    logLine(logOf(context), message, true);
    co_await showBaseDialog(context, message);
}

QCoro::Task<void> Dialogs::showBaseDialog(QWidget *context, const QString &message)
{
    auto *dialog = new DialogFrame;
    dialog->setObjectName(QStringLiteral("warningDialog"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(32, 24, 32, 32);
    addText(layout, QStringLiteral("Warning"), "dialogTitle");
    addText(layout, message, "dialogMessage");
    // The answer is dropped: this dialog has no buttons, and however it finishes, the wait ends.
    co_await runDialog(context, dialog);
}

QCoro::Task<bool> Dialogs::showInfoDialog(QWidget *context, const QString &message, const QString &title,
                                          const QString &okButtonText)
{
    logLine(logOf(context), title + QStringLiteral(": ") + message, false);
    co_return co_await showSecondBaseDialog(context, message, okButtonText, title);
}

QCoro::Task<bool> Dialogs::showSecondBaseDialog(QWidget *context, const QString &message,
                                                const QString &okButtonText, const QString &title)
{
    auto *dialog = new DialogFrame;
    dialog->setObjectName(QStringLiteral("infoDialog"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(32, 24, 32, 24);
    addText(layout, title, "dialogTitle");
    addText(layout, message, "dialogMessage");
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *ok = new QPushButton(okButtonText);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setVisible(!okButtonText.isEmpty());
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Looked up now and not at the click, when the context may no longer exist.
    PaperTrailClient *log = logOf(context);
    // The handlers hold copies of the texts, because the references passed in may be dead by the
    // time of the tap. A tap beside the dialog also answers false, but comes from the scrim and
    // writes no Cancel line.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [log, dialog, title] {
        logLine(log, title + QStringLiteral(": Cancel"), false);
        dialog->finish(false);
    });
    // With the title "Print" and the button text "Yes" the log gets "Print: Yes".
    QObject::connect(ok, &QPushButton::clicked, dialog, [log, dialog, title, okButtonText] {
        logLine(log, title + QStringLiteral(": ") + okButtonText, false);
        dialog->finish(true);
    });
    co_return co_await runDialog(context, dialog);
}

void showNotification(QWidget *context, const QString &message, bool warning)
{
    if (OverlayHost *host = OverlayHost::forWidget(context))
        host->enqueueBanner(message, warning);
}

void showWarningNotification(QWidget *context, const QString &message)
{
    logLine(logOf(context), message, true);
    showNotification(context, message, true);
}

void showInfoNotification(QWidget *context, const QString &message)
{
    logLine(logOf(context), message, false);
    showNotification(context, message, false);
}
