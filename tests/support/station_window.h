#pragma once

#include "signed_in_site.h"

#include "app/routers.h"
#include "core/station/station.h"
#include "core/station/station_upkeep.h"
#include "core/workflow/scan_router.h"

#include <QList>
#include <QTest>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class Navigator;

/// A station window for page tests: a station of its own (no deployment values until a test gives
/// it some), one real navigator whose listed routes build the station's own pages, while every
/// other route is a stand-in that records what it was opened with.
class StationWindow
{
public:
    struct Opened {
        QString route;
        QVariant argument;
    };

    explicit StationWindow(const QStringList &realRoutes);
    ~StationWindow();
    StationWindow(const StationWindow &) = delete;
    StationWindow &operator=(const StationWindow &) = delete;

    /// Pushes a route over the current page; `result()` holds what it popped with once it has left.
    void open(const QString &route, const QVariant &argument = {});
    /// What the route pushed last by `open` popped with; nothing while it is still open.
    std::optional<QVariant> result() const { return *m_result; }

    QWidget *currentPage() const;
    template<class P> P *page() const { return qobject_cast<P *>(currentPage()); }

    /// Title and message of the dialog on top ("" when none is open).
    QString dialogTitle() const;
    QString dialogMessage() const;
    /// The OK button's text of the dialog on top.
    QString dialogOkText() const;
    /// Presses OK (true) or Cancel (false) on the dialog on top; false when there is no such button.
    bool answerDialog(bool ok);
    /// The banner shown at the moment ("" when none).
    QString banner() const;
    /// Presses the back control of the current page.
    void back();
    /// Waits for the scanner page (a stand-in) to open on top and answers it with `code`; an empty
    /// `code` leaves it without one, as Back does. False when no scanner page opened.
    bool answerScanner(const QString &code);

    /// What a route argument holds, as one line a test table can name ("ProductBox PB1", "int 7").
    static QString describe(const QVariant &argument);

    Station station{DeploymentConfig{}};
    /// Never started: the login page only shows its state.
    StationUpkeep upkeep;
    Routers routers{station, upkeep};
    ScanRouter scans{station};
    QWidget window;
    Navigator *navigator = nullptr;
    QList<Opened> opened;

private:
    std::shared_ptr<std::optional<QVariant>> m_result = std::make_shared<std::optional<QVariant>>();
};

/// The site of a page test: the signed-in site with the pages' style sheet, and the windows under
/// test signed in at it.
class PageSite : public SignedInSite
{
public:
    /// From initTestCase: the pages' style sheet, the simulator started, the test's station signed in.
    void start();

    /// Signs the window's station in as the test operator; a warning says why when it cannot.
    bool signIn(StationWindow &window);
    /// Signs the window's station in and opens `route` with `argument`; the page once it has
    /// loaded, null when it is no P or does not finish loading.
    template<class P> P *open(StationWindow &window, const QString &route, const QVariant &argument = {})
    {
        if (!signIn(window))
            return nullptr;
        window.open(route, argument);
        return loaded<P>(window);
    }
    /// The page on top of the window once it has loaded; null when it is no P or stays loading.
    template<class P> static P *loaded(StationWindow &window)
    {
        P *page = window.page<P>();
        const bool settled = page && QTest::qWaitFor([page] { return !page->isLoading(); }, kServerMs);
        return settled ? page : nullptr;
    }

    /// How long a page may take to load from the simulator (the longest operation a page test waits
    /// for, several round trips at the simulated latency, takes well under a second).
    static constexpr int kServerMs = 15000;
};
