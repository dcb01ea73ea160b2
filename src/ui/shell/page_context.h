#pragma once

class Navigator;
class ScanRouter;

/// What every page is given when it is built: the navigator it lives in and the window's one path
/// for scans. What else a page uses its route hands it.
struct PageContext {
    Navigator &navigator;
    ScanRouter &scans;
};
