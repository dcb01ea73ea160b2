#pragma once

#include "app/routers.h"
#include "core/station/station_upkeep.h"
#include "core/workflow/scan_router.h"

#include <QWidget>

class Navigator;
class Station;

/// The station's main window: the station's upkeep, one navigator over the station's routes whose
/// first page is the login page, the one path of every scan, how print jobs ended, and what the
/// upkeep's news does to the pages (an operator signed
/// in opens the apps page, a refused one goes back to the login page, a PDF from a phone opens its
/// preview, a warning shows as a banner).
class QuillonStationApp : public QWidget
{
    Q_OBJECT
public:
    /// `printers` lists the printer queues the station may print on (null: this computer's).
    QuillonStationApp(Station &station, const QString &title, QWidget *parent = nullptr,
                      StationUpkeep::PrinterLister printers = nullptr);
    Navigator *navigator() const { return m_navigator; }
    StationUpkeep &upkeep() { return m_upkeep; }
    ScanRouter &scans() { return m_scans; }

private:
    StationUpkeep m_upkeep;
    Routers m_routers;
    ScanRouter m_scans;
    Navigator *m_navigator;
    // Counts the apps pages opened by sign-ins: only closing the newest signs its operator out
    // (one pushed aside by a later approval leaves that operator signed in).
    int m_appsPages = 0;
};
