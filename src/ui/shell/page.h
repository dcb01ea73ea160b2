#pragma once

#include "ui/shell/page_context.h"

#include <QCoro/QCoroTask>
// Pages fill their content layout: every page uses it whole.
#include <QVBoxLayout>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

class AppBar;
class BusyOverlay;
class Navigator;
class ScanRouter;

/// Base of every station page: the app bar, a content area and the busy overlay; the navigator the
/// page lives in and the window's path for scans; and `runFlow`, which runs the page's work.
class Page : public QWidget
{
    Q_OBJECT
public:
    Page(const PageContext &context, const QString &title, QWidget *parent = nullptr);

    AppBar *appBar() const { return m_appBar; }
    QVBoxLayout *contentLayout() const { return m_content; }
    Navigator &navigator() const { return m_context.navigator; }
    /// The window's one path for scans (and its key stream).
    ScanRouter &scans() const { return m_context.scans; }

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    /// While loading: how far a long transfer has come (see BusyOverlay::setProgress).
    void setLoadingProgress(qint64 done, qint64 total);
    BusyOverlay *busyOverlay() const { return m_overlay; }

    /// How a failed flow reaches the operator: its text (see `errorText`) as a warning banner
    /// unless the flow says otherwise; the failure itself is there for flows that tell kinds apart.
    using FailureHandler = std::function<void(const QString &text, const std::exception_ptr &failure)>;

    /// Shows a failure as a warning banner that says how to go on: "…. Tap Reprint Shipping Label to
    /// try again".
    void showTryAgain(const QString &failure, const QString &buttonText);
    /// A runFlow failure handler that does so.
    FailureHandler tryAgainOn(const QString &buttonText);

protected:
    /// Leaves the page with a result (the route that pushed it resumes with it), also when another
    /// page was pushed over it meanwhile.
    void leave(const QVariant &result = {});

    /// Opens a route on top of this page; once it has left (closed, or replaced by another page),
    /// `onClosed` gets the result it left with, but only while this page is still there. Throws
    /// like `Navigator::push` when the route refuses its argument.
    void openOnTop(const QString &route, const QVariant &argument, std::function<void(const QVariant &)> onClosed);

    /// Asks in an info dialog (see `Dialogs::showInfoDialog`); `onConfirmed` runs only when the
    /// operator pressed OK and this page is still there.
    void confirmThen(const QString &message, const QString &title, const QString &okButtonText,
                     std::function<void()> onConfirmed);

    /// Puts the route in this page's place (this page's own route completes with `resultForReplaced`);
    /// nothing may touch the page afterwards. A route that refuses its argument is reported on the
    /// page below.
    void replaceBy(const QString &route, const QVariant &argument, const QVariant &resultForReplaced = {});

    /// Runs one of the page's flows: the busy overlay covers the page while it runs; `onDone` gets
    /// its result only if the page is still there when it ends; a failure clears the overlay and
    /// goes to `onFailure` (a warning banner when none is given) with its text for the operator;
    /// `keepAlive` is held until the flow ends (the object whose coroutine `flow` is).
    template<class T, class OnDone>
    void runFlow(QCoro::Task<T> flow, OnDone onDone, FailureHandler onFailure = {}, std::shared_ptr<void> keepAlive = {})
    {
        setLoading(true);
        // Called only while the page is still there.
        auto finished = [this, onDone = std::move(onDone), onFailure = std::move(onFailure)](FlowOutcome<T> outcome) {
            setLoading(false);
            if (outcome.failure) {
                showFailure(outcome.failure, onFailure);
                return;
            }
            if constexpr (std::is_void_v<T>)
                onDone();
            else
                onDone(std::move(*outcome.value));
        };
        QCoro::connect(captured(std::move(flow), std::move(keepAlive)), this, std::move(finished));
    }

private:
    template<class T> struct FlowOutcome {
        std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
        std::exception_ptr failure;
    };
    template<class T> static QCoro::Task<FlowOutcome<T>> captured(QCoro::Task<T> flow, std::shared_ptr<void> keepAlive)
    {
        FlowOutcome<T> outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(flow);
                outcome.value.emplace();
            } else {
                outcome.value.emplace(co_await std::move(flow));
            }
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        keepAlive.reset();
        co_return outcome;
    }
    void showFailure(const std::exception_ptr &failure, const FailureHandler &onFailure);

    PageContext m_context;
    AppBar *m_appBar;
    QVBoxLayout *m_content;
    BusyOverlay *m_overlay;
    bool m_loading = false;
};
