#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

class FaultInjector;
class QTcpServer;
class QTcpSocket;
struct S3HttpRequest;

/// A path-style S3 bucket that checks Signature V4 on every request and answers
/// ListObjectsV2, GetObject and HeadObject like the real service.
class S3Store : public QObject
{
    Q_OBJECT
public:
    struct Object {
        QByteArray body;
        QDateTime lastModified;   ///< UTC, millisecond precision
        QByteArray checksumSha256; ///< raw digest as the store keeps it
    };

    S3Store(QString bucket, QString region, QString accessKey, QString secretKey,
            QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    /// Faults given for the S3 port ("server": "s3") apply to this store's answers.
    void setFaults(FaultInjector *faults) { m_faults = faults; }
    quint16 port() const;

    /// Stores (or replaces) an object, last modified now.
    void putObject(const QString &key, const QByteArray &body);
    /// Same, but the checksum kept for it is not the body's: a download must be refused.
    void putObjectWithWrongChecksum(const QString &key, const QByteArray &body);
    /// Stores an object with a given last-modified time (the seeded history).
    void putObjectAt(const QString &key, const QByteArray &body, const QDateTime &lastModified);
    void removeObject(const QString &key);
    /// Builds the station-program archives and the folder layout of the program store.
    void seedPrograms();
    /// Empties the bucket and seeds it again.
    void reset();

    QStringList keys() const;
    bool contains(const QString &key) const;
    Object object(const QString &key) const;
    QString bucket() const { return m_bucket; }
    QString region() const { return m_region; }

    /// Every request answered, for the control API and tests: "GET /quillon-stations?... -> 200".
    QStringList requestLog() const { return m_requestLog; }
    void clearRequestLog() { m_requestLog.clear(); }

signals:
    void requestHandled(const QString &method, const QString &target, int status);

private:
    struct Response {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool headOnly = false;
        bool cut = false; ///< announce the whole body, send half of it, close
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    Response handle(const S3HttpRequest &request);
    /// An error response when the request's signature does not hold, else nothing.
    std::optional<Response> authenticate(const S3HttpRequest &request) const;
    Response listObjects(const QMap<QString, QString> &query) const;
    Response getObject(const S3HttpRequest &request, const QString &key) const;
    void putSeed(const QString &key, const QByteArray &body, const QString &lastModified,
                 bool wrongChecksum = false);
    Response error(int status, const QString &code, const QString &message,
                   const QList<QPair<QString, QString>> &details = {}) const;
    void send(QTcpSocket *socket, const Response &response, bool keepAlive);

    QString m_bucket;
    QString m_region;
    QString m_accessKey;
    QString m_secretKey;
    QTcpServer *m_server = nullptr;
    QMap<QString, Object> m_objects; // the listing sorts by UTF-8 bytes itself, as S3 does
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requestLog;
    FaultInjector *m_faults = nullptr;
};
