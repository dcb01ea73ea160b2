#pragma once

#include <QWidget>

class AppBar;
class BusyOverlay;
class QVBoxLayout;

/// Base of every station page: the app bar, a content area and the busy overlay.
class Page : public QWidget
{
    Q_OBJECT
public:
    explicit Page(const QString &title, QWidget *parent = nullptr);

    AppBar *appBar() const { return m_appBar; }
    QVBoxLayout *contentLayout() const { return m_content; }

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    /// While loading: how far a long transfer has come (see BusyOverlay::setProgress).
    void setLoadingProgress(qint64 done, qint64 total);
    BusyOverlay *busyOverlay() const { return m_overlay; }

protected:
    /// Leaves the page with a result (the route that pushed it resumes with it).
    void leave(const QVariant &result = {});

private:
    AppBar *m_appBar;
    QVBoxLayout *m_content;
    BusyOverlay *m_overlay;
    bool m_loading = false;
};
