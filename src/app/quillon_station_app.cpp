#include "app/quillon_station_app.h"

#include "app/scan_path.h"

#include "core/station/station.h"
#include "ui/journal/scan_tone_player.h"
#include "ui/printing/installed_printers.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/print_confirmation.h"

#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

QuillonStationApp::QuillonStationApp(Station &station, const QString &title, QWidget *parent,
                                     StationUpkeep::PrinterLister printers)
    : QWidget(parent)
    , m_upkeep(station, printers ? std::move(printers) : StationUpkeep::PrinterLister(&installedPrinters))
    , m_routers(station, m_upkeep)
    , m_scans(station)
    , m_navigator(new Navigator(
          m_scans,
          [this](const PageContext &context, const QString &name, const QVariant &argument) {
              return m_routers.generateRouters(context, name, argument);
          },
          this))
{
    setWindowTitle(title);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    OverlayHost::install(this, station.paperTrail());
    new ScanTonePlayer(station.scanFeedback(), station.preferences().scanTones(), this);
    connectScanPath(m_scans, *m_navigator, station.scanFeedback());
    new PrintConfirmation(*this, station.printJobFollower());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);

    connect(&m_upkeep, &StationUpkeep::warning, this,
            [this](const QString &text) { showWarningNotification(m_navigator, text); });
    connect(&m_upkeep, &StationUpkeep::signedIn, this, [this] {
        // A later approval takes the station over: the earlier operator's pages go.
        const int page = ++m_appsPages;
        m_navigator->popUntilFirst();
        // Closing the apps page is how an operator leaves the station.
        QCoro::connect(m_navigator->push(Routes::appsPage), this, [this, page](const QVariant &) {
            if (page == m_appsPages)
                m_upkeep.signOut();
        });
    });
    connect(&m_upkeep, &StationUpkeep::signInRefused, m_navigator, &Navigator::popUntilFirst);
    connect(&m_upkeep, &StationUpkeep::pdfJobReceived, this, [this](const QByteArray &pdf) {
        [[maybe_unused]] auto previewing = m_navigator->push(Routes::printingPage, pdf);
    });
    // Without its deployment values the station cannot sign in (the login page says why). With
    // them, the first pass runs after the first paint, so the window is up before the first request
    // goes out, and before the login page asks for its first code.
    if (station.deploymentConfig().isLoaded())
        QTimer::singleShot(0, &m_upkeep, &StationUpkeep::start);
    [[maybe_unused]] auto first = m_navigator->push(Routes::loginPage);
}
