#include "ui/apps/app_tile.h"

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
    , m_kind(kind)
    , m_name(nullptr)
{
    setObjectName(kind == Kind::application ? QStringLiteral("appTile") : QStringLiteral("utilityTile"));
    setProperty("installed", app.isInstalled);
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    const int margin = kind == Kind::application ? 8 : 4;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(6);
    layout->addStretch(1);

    m_name = tileLabel(app.name, QStringLiteral("appName"), this);
    layout->addWidget(m_name);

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

void AppTile::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitName();
}

void AppTile::fitName()
{
    const QMargins margins = layout()->contentsMargins();
    const int available = width() - margins.left() - margins.right() - 4;
    QString longest;
    for (const QString &word : m_app.name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.size() > longest.size())
            longest = word;
    }
    QFont font = m_name->font();
    int points = m_kind == Kind::application ? 20 : 13;
    for (; points > 9; --points) {
        font.setPointSize(points);
        if (QFontMetrics(font).horizontalAdvance(longest) <= available)
            break;
    }
    font.setPointSize(points);
    m_name->setStyleSheet(QStringLiteral("font-size: %1pt;").arg(points));
    // At most two lines: a long name is cut rather than pushing the buttons out of the tile.
    m_name->setMaximumHeight(2 * QFontMetrics(font).lineSpacing() + 4);
}

void AppTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}
