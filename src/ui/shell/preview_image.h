#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

/// A preview picture loaded from its web address through the station's shared network access.
/// Never blocks: while the bytes arrive a ring shows how much has come. An empty address shows
/// nothing (the widget hides itself); a picture that cannot be loaded says so in place.
class PreviewImage : public QWidget
{
    Q_OBJECT
public:
    /// Pictures are fetched on `transport` (the station's), which outlives the widget.
    explicit PreviewImage(QNetworkAccessManager &transport, int height = 200, QWidget *parent = nullptr);
    ~PreviewImage() override;

    void setUrl(const QString &url);
    /// Shows pictures turned this many quarter turns clockwise (set it before the address).
    void setQuarterTurns(int turns) { m_quarterTurns = turns; }
    QString url() const { return m_url; }

    bool isLoading() const { return !m_reply.isNull(); }
    bool hasImage() const { return !m_pixmap.isNull(); }
    /// Whether the last address could not be shown (no answer, an error status, not a picture).
    bool hasFailed() const { return m_failed; }
    /// Fraction of the bytes received while loading, 0 when the size is not known yet.
    double progress() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();
    /// The picture of the current address has arrived (`ok`) or could not be shown.
    void loaded(bool ok);

protected:
    void paintEvent(class QPaintEvent *event) override;
    void mousePressEvent(class QMouseEvent *event) override;
    void mouseReleaseEvent(class QMouseEvent *event) override;

private:
    void abortLoading();
    void onFinished(QNetworkReply *reply);

    QNetworkAccessManager &m_transport;
    int m_height;
    QString m_url;
    QPixmap m_pixmap;
    bool m_failed = false;
    int m_quarterTurns = 0;
    bool m_pressed = false;
    qint64 m_received = 0;
    qint64 m_total = 0;
    QPointer<QNetworkReply> m_reply;
    /// Flipping between front and back shows pictures already fetched at once.
    QHash<QString, QPixmap> m_cache;
};
