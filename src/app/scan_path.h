#pragma once

class Navigator;
class ScanFeedback;
class ScanRouter;

/// Wires a window's scan path: the page in front of `navigator` is asked first for every scan, the
/// scan-and-route page opens for the scans it leaves, and the app bar in front flashes each scan's
/// feedback as it settles.
void connectScanPath(ScanRouter &router, Navigator &navigator, ScanFeedback &feedback);
