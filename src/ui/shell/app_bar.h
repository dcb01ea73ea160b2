#pragma once

#include <QWidget>

class QLabel;
class QHBoxLayout;
class QPushButton;

/// The blue bar at the top of every page: optional back button, title, trailing actions.
class AppBar : public QWidget
{
    Q_OBJECT
public:
    explicit AppBar(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    /// Colours the bar (pages show an entity's validity this way); an invalid colour restores blue.
    void setColor(const QColor &color);
    void setBackVisible(bool visible);
    void addAction(QWidget *widget);

Q_SIGNALS:
    void backRequested();

private:
    QLabel *m_title;
    QPushButton *m_back;
    QHBoxLayout *m_actions;
};
