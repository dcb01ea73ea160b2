#pragma once

#include "core/programs/app_info.h"

#include <QFrame>

class QLabel;
class QPushButton;

/// One program of the store as a tile: green when installed, grey otherwise. The full tile of the
/// applications grid carries the update date and the Install / "Update available" and "Settings"
/// buttons; the compact tile of the app bar shows the name only.
class AppTile : public QFrame
{
    Q_OBJECT

public:
    enum class Kind { application, utility };

    AppTile(const AppInfo &app, Kind kind, QWidget *parent = nullptr);

    const AppInfo &app() const { return m_app; }
    /// The update date as the tile shows it, e.g. "2024-03-05 14:30:00.000Z".
    static QString dateText(const QDateTime &lastModified);

Q_SIGNALS:
    void tapped();
    void installRequested();
    void settingsRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Shrinks the name's type until its longest word fits the tile: a program name is often one
    /// long word ("LabelDesigner") that a label cannot break. A word too long even at the smallest
    /// type breaks where its capitals start ("Station" over "Agent").
    void fitName();

    AppInfo m_app;
    Kind m_kind;
    QLabel *m_name;
};
