/*
 * Fills the window edge to edge with one navigator and pushes the login route last, when title,
 * locale and overlay host are already in place.
 */
#include "ui/shell/quillon_station_app.h"

#include "core/station/station.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"

#include <QLocale>
#include <QVBoxLayout>

QuillonStationApp::QuillonStationApp(Station &station, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_navigator(new Navigator(
          station,
          [this](const PageContext &context, const QString &name, const QVariant &argument) {
              // Runs on the window's own m_routers, which is declared before m_navigator and so
              // exists before the navigator can call back.
              return m_routers.generateRouters(context, name, argument);
          },
          this))
{
    setWindowTitle(title);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    OverlayHost::install(this, station.paperTrail());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    [[maybe_unused]] auto first = m_navigator->push(Routes::loginPage);
}
