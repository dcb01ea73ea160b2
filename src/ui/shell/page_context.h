#pragma once

class Navigator;
class Station;

/// What every page is given when it is built: the station's services and the navigator it lives in.
struct PageContext {
    Station &station;
    Navigator &navigator;
};
