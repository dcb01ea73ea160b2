#include "apps/app_tile.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *tileLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

AppTile::AppTile(const AppInfo &app, Kind kind, QWidget *parent)
    : QFrame(parent)
    , m_app(app)
{
    setObjectName(kind == Kind::application ? QStringLiteral("appTile") : QStringLiteral("utilityTile"));
    setProperty("installed", app.isInstalled);
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addStretch(1);

    QLabel *name = tileLabel(app.name, QStringLiteral("appName"), this);
    // At most two lines: a long name is cut rather than pushing the buttons out of the tile.
    name->setMaximumHeight(2 * name->fontMetrics().lineSpacing() + 4);
    layout->addWidget(name);

    if (kind == Kind::application) {
        if (app.hasUpdate)
            layout->addWidget(tileLabel(dateText(app.lastModified), QStringLiteral("appDate"), this));
        if (!app.isInstalled || app.hasUpdate) {
            auto *install = new QPushButton(app.isInstalled ? QStringLiteral("Update available")
                                                            : QStringLiteral("Install"),
                                            this);
            install->setObjectName(QStringLiteral("installButton"));
            connect(install, &QPushButton::clicked, this, &AppTile::installRequested);
            layout->addWidget(install);
        }
        if (app.isInstalled) {
            auto *settings = new QPushButton(QStringLiteral("Settings"), this);
            settings->setObjectName(QStringLiteral("settingsButton"));
            settings->setEnabled(!app.settingsPath.isEmpty());
            connect(settings, &QPushButton::clicked, this, &AppTile::settingsRequested);
            layout->addWidget(settings);
        }
    }
    layout->addStretch(1);
}

QString AppTile::dateText(const QDateTime &lastModified)
{
    return lastModified.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('Z');
}

void AppTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}
