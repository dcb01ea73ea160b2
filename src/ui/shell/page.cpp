/*
 * Builds the frame station pages share, an app bar above a content layout plus a busy overlay, and
 * carries out their ways to move on: leave, open a route on top, ask first, or be replaced.
 * Results come back through QCoro::connect with the page as context, so a callback is dropped once
 * the page is gone. A flow's failure goes to its own handler or, without one, to a warning banner.
 */
#include "ui/shell/page.h"

#include "ui/shell/app_bar.h"
#include "ui/shell/busy_overlay.h"
#include "ui/shell/dialogs.h"
#include "core/base/error_text.h"
#include "ui/shell/navigator.h"
#include "ui/shell/route_names.h"

#include <QVBoxLayout>

namespace {

// A free coroutine, because it outlives the page: its strings and variants are copies, and a
// failure is shown on the navigator, which must still exist by then.
QCoro::Task<void> replacing(Navigator &navigator, QWidget *page, QString route, QVariant argument, QVariant result)
{
    try {
        co_await navigator.replace(page, route, argument, result);
    } catch (const std::exception &error) {
        showWarningNotification(&navigator, QStringLiteral("Cannot open ") + route + QStringLiteral(": ")
                                                + QString::fromUtf8(error.what()));
    }
}

} // namespace

Page::Page(const PageContext &context, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_appBar(new AppBar(title, this))
    , m_content(new QVBoxLayout)
    , m_overlay(nullptr)
{
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    m_content->setContentsMargins(16, 16, 16, 16);
    m_content->setSpacing(12);
    layout->addLayout(m_content, 1);
    // Stays out of the layout, so it takes no room from the app bar or the content.
    m_overlay = new BusyOverlay(this);
    connect(m_appBar, &AppBar::backRequested, this, [this] { leave(); });
    connect(m_appBar, &AppBar::journalRequested, this, [this] {
        [[maybe_unused]] auto journal = navigator().push(Routes::scanJournalPage);
    });
}

void Page::setLoading(bool loading)
{
    m_loading = loading;
    m_overlay->setBusy(loading);
}

void Page::setLoadingProgress(qint64 done, qint64 total)
{
    m_overlay->setProgress(done, total);
}

void Page::leave(const QVariant &result)
{
    navigator().close(this, result);
}

void Page::showFailure(const std::exception_ptr &failure, const FailureHandler &onFailure)
{
    const QString text = errorText(failure, TextFor::Operator);
    if (onFailure)
        onFailure(text, failure);
    else
        showWarningNotification(this, text);
}

// `onClosed` is called without a check, so it must not be empty.
void Page::openOnTop(const QString &route, const QVariant &argument, std::function<void(const QVariant &)> onClosed)
{
    QCoro::connect(navigator().push(route, argument), this,
                   [onClosed = std::move(onClosed)](const QVariant &result) { onClosed(result); });
}

void Page::confirmThen(const QString &message, const QString &title, const QString &okButtonText,
                       std::function<void()> onConfirmed)
{
    QCoro::connect(Dialogs::showInfoDialog(this, message, title, okButtonText), this,
                   [onConfirmed = std::move(onConfirmed)](bool confirmed) {
                       if (confirmed)
                           onConfirmed();
                   });
}

void Page::replaceBy(const QString &route, const QVariant &argument, const QVariant &resultForReplaced)
{
    // Ends when the new page leaves; this page is gone by then.
    [[maybe_unused]] auto running = replacing(navigator(), this, route, argument, resultForReplaced);
}

void Page::showTryAgain(const QString &failure, const QString &buttonText)
{
    // "Printer offline" and "Printer offline." both become "Printer offline. Tap …", without a
    // doubled full stop.
    const QString end = failure.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ");
    showWarningNotification(this, failure + end + QStringLiteral("Tap ") + buttonText + QStringLiteral(" to try again"));
}

Page::FailureHandler Page::tryAgainOn(const QString &buttonText)
{
    // The text is copied but the page is not kept alive, so the handler may run only while the
    // page exists, as `runFlow` sees to.
    return [this, buttonText](const QString &text, const std::exception_ptr &) { showTryAgain(text, buttonText); };
}
