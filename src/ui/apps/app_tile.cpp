/*
 * Turns one AppInfo into a tile and reports what the operator does with it as signals; it installs
 * and starts nothing itself. The constructor picks the labels and buttons once from the install
 * and update flags, so a program whose state has changed needs a new tile. Each resize fits the
 * name to the new width. Taps come from the tile's own mouse release, while the buttons are wired
 * straight to their signals.
 */
#include "ui/apps/app_tile.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSmallestNamePoints = 9;

QLabel *tileLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Mouse events pass the label by and reach the tile, so a release over the name counts as a
    // tap like one beside it.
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
    // Set before the tile is first polished, so a style sheet can select on it without a repolish.
    setProperty("installed", app.isInstalled);
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    const int margin = kind == Kind::application ? 8 : 4;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(6);
    // This stretch and the one at the end share the spare height, which keeps the content centred
    // vertically.
    layout->addStretch(1);

    m_name = tileLabel(app.name, QStringLiteral("appName"), this);
    layout->addWidget(m_name);

    if (kind == Kind::application) {
        if (app.hasUpdate)
            layout->addWidget(tileLabel(dateText(app.lastModified), QStringLiteral("appDate"), this));
        // Not installed gives "Install", installed with an update gives "Update available", and
        // installed without one gives no button here.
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
    // An application tile 200 wide has margins of 8 on both sides, which leaves 200 - 8 - 8 - 4 =
    // 180 for the text.
    const int available = width() - margins.left() - margins.right() - 4;
    const int largest = m_kind == Kind::application ? 20 : 13;
    QFont font = m_name->font();
    font.setBold(true);
    // The size at which every piece fits, or 0 when none does down to the smallest type.
    const auto fitting = [&](const QStringList &pieces) {
        for (int points = largest; points >= kSmallestNamePoints; --points) {
            font.setPointSize(points);
            const QFontMetrics metrics(font);
            if (std::all_of(pieces.begin(), pieces.end(),
                            [&](const QString &piece) { return metrics.horizontalAdvance(piece) <= available; }))
                return points;
        }
        return 0;
    };
    QString shown = m_app.name;
    // The label wraps at spaces by itself, so each word only has to fit a line on its own.
    int points = fitting(m_app.name.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (points == 0) {
        // A zero-width space is where the label may break a word.
        static const QRegularExpression capital(QStringLiteral("(?<=[a-z0-9])(?=[A-Z])"));
        // The pattern matches an empty position between two characters, so nothing of the name is
        // lost: "LabelDesigner" is measured as "Label" and "Designer".
        shown.replace(capital, QStringLiteral("\u200B"));
        points = fitting(shown.split(QRegularExpression(QStringLiteral("[ \u200B]")), Qt::SkipEmptyParts));
        if (points == 0)
            points = kSmallestNamePoints;
    }
    font.setPointSize(points);
    // The text starts from the full name at each fit, so a tile that grows wide enough loses its
    // break points again.
    if (m_name->text() != shown)
        m_name->setText(shown);
    // The size goes through the style sheet because a font size from a style sheet wins over one
    // given with setFont().
    m_name->setStyleSheet(QStringLiteral("QLabel#appName { font-size: %1pt; }").arg(points));
    // One line at least, at most two: a long name is cut rather than pushing the buttons out of the tile.
    m_name->setMinimumHeight(QFontMetrics(font).height() + 2);
    m_name->setMaximumHeight(2 * QFontMetrics(font).lineSpacing() + 4);
}

void AppTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the tile before letting go cancels the tap. A slot must not delete the tile
    // directly, since the base class handler still runs on it after the signal.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}
