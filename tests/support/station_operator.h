#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Navigator;
class OverlayHost;
class QuillonStationApp;
class QWidget;
class SiteSim;
class Station;

/// An operator at a station window of the end-to-end tests: codes typed by the wedge scanner, taps
/// on what a finger would hit, codes shown to the scanner page's camera, and what the page in front
/// shows. The window is the test's own (`app`, made by the first `signedIn` when there is none yet).
class StationOperator
{
public:
    StationOperator(SiteSim &sim, Station &station, std::unique_ptr<QuillonStationApp> &app);

    /// How long the site may take to answer a step.
    static constexpr int kServerMs = 20000;

    Navigator *navigator() const;
    /// The page in front.
    QWidget *top() const;
    OverlayHost *overlays() const;

    /// The wedge scanner: the code's keys, then Enter, into whatever page is in front.
    void scan(const QString &code);
    /// Taps the button labelled `label` on the dialog in front, else on the page in front; waits
    /// for it to be there. "Card > label" taps the one beside the text "Card" (a tile's or a
    /// card's own button). False when it never was there.
    bool tap(const QString &label);
    /// Waits until `route` is in front and has what it loads; false when it never got there.
    bool waitForPage(const QString &route);
    /// A code shown to the camera of the scanner page that is in front.
    bool scanOnScannerPage(const QString &code);
    /// Closes dialogs and goes back page by page to the apps page.
    bool backHome();
    /// True when a visible label or button in front shows `part` within its text.
    bool showing(const QString &part) const;
    /// Opens the window when there is none, has the phone approve its sign-in when it is on the login
    /// page, and comes back to the apps page; false when it cannot.
    bool signedIn();
    /// Where the station is, for a failure message: its pages and its banner.
    QString where() const;
    /// Runs the steps of a tour stop from the apps page: "scan:<code>" by the wedge, "camera:<code>"
    /// on the scanner page, "tap:<label>". "" when all went through, else the step that did not.
    QString walk(const QStringList &steps);

private:
    SiteSim &m_sim;
    Station &m_station;
    std::unique_ptr<QuillonStationApp> &m_app;
};

/// One line of the README's demo tour: how it is reached from the apps page of a fresh demo, the page
/// it opens and something the operator sees there ("" when nothing in particular).
struct TourStop {
    QString name;
    QStringList steps;
    QString route;
    QString shows;
};

/// Every page of the README's demo tour, on the simulator's seed, in the README's order.
QList<TourStop> demoTourStops();
