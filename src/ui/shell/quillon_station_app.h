#pragma once

#include <QWidget>

class Navigator;

/// The station's window: one navigator whose first route is the login page.
class QuillonStationApp : public QWidget
{
    Q_OBJECT
public:
    explicit QuillonStationApp(const QString &title, QWidget *parent = nullptr);
    Navigator *navigator() const { return m_navigator; }

private:
    Navigator *m_navigator;
};
