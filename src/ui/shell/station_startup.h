#pragma once

class QApplication;

/// What `main` does before the window shows: settings identity, deployment values, remote log.
void prepareStation(QApplication &app);
