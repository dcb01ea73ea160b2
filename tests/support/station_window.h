#pragma once

#include "core/station/station.h"
#include "ui/shell/routers.h"

#include <QList>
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
    Routers routers;
    QWidget window;
    Navigator *navigator = nullptr;
    QList<Opened> opened;

private:
    std::shared_ptr<std::optional<QVariant>> m_result = std::make_shared<std::optional<QVariant>>();
};
