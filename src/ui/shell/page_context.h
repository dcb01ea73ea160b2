#pragma once

class Navigator;
class ScanRouter;
class Station;

/// What every page is given when it is built: the station's services, the navigator it lives in and
/// the window's one path for scans.
struct PageContext {
    Station &station;
    Navigator &navigator;
    ScanRouter &scans;
};
