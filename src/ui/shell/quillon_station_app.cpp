#include "ui/shell/quillon_station_app.h"

#include "ui/shell/navigator.h"
#include "ui/shell/routers.h"

#include <QLocale>
#include <QVBoxLayout>

QuillonStationApp::QuillonStationApp(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_navigator(new Navigator(&Routers::generateRouters, this))
{
    setWindowTitle(title);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    NavigationService::setNavigator(m_navigator);
    m_navigator->push(QStringLiteral("loginPage"));
}
