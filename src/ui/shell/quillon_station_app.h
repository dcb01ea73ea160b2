#pragma once

#include "ui/shell/routers.h"

#include <QWidget>

class Navigator;
class Station;

/// The station's main window: one navigator, over the station's services, whose first route is
/// the login page.
class QuillonStationApp : public QWidget
{
    Q_OBJECT
public:
    QuillonStationApp(Station &station, const QString &title, QWidget *parent = nullptr);
    Navigator *navigator() const { return m_navigator; }

private:
    Routers m_routers;
    Navigator *m_navigator;
};
