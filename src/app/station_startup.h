#pragma once

class QApplication;
class Station;

/// What `main` does before the window shows: the station's identity, its version once the
/// platform tells it, the locale and the stylesheet. A deployment configuration that could not be
/// loaded is reported on stderr (the login page says it too).
void prepareStation(QApplication &app, Station &station);
