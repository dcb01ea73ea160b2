#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QHBoxLayout;
class QPushButton;
class QTimer;

/// The blue bar at the top of every page: optional back button, title, trailing actions, and the
/// scan journal's button at its end.
class AppBar : public QWidget
{
    Q_OBJECT
public:
    explicit AppBar(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    /// The whole title (the bar shows it shortened when it does not fit).
    QString title() const;
    /// Colours the bar (pages show an entity's validity this way): "good" green, "bad" red, "" blue.
    void setTone(const QString &tone);
    void setBackVisible(bool visible);
    void addAction(QWidget *widget);

    /// The scan journal's button (hidden on the journal page itself).
    QPushButton *journalButton() const { return m_journal; }

    /// How a scan went, as a short flash of the whole bar: green when good, red when not. The
    /// page's own colour comes back afterwards.
    void flash(bool good);
    /// "good" or "bad" while a flash lasts, "" otherwise.
    QString flashing() const;

    static constexpr int kFlashMs = 600;
    static constexpr int kMinimumHeight = 92;

Q_SIGNALS:
    void backRequested();
    void journalRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTone();
    void fitTitle();

    QLabel *m_title;
    QString m_fullTitle;
    QPushButton *m_back;
    QHBoxLayout *m_actions;
    QPushButton *m_journal;
    QTimer *m_flashTimer;
    QString m_tone;
    QString m_flash;
};
