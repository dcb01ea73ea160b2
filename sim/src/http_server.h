#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>

class QTcpServer;
class QTcpSocket;

/// One request as the simulator's services see it.
struct HttpRequest {
    QByteArray method;            ///< upper case: "GET", "POST", "PATCH", ...
    QByteArray target;            ///< as sent: "/quillon/lv/api/bins?page=1"
    QString path;                 ///< percent-decoded path, no query
    QStringList segments;         ///< the path split at "/", each segment decoded on its own
    QByteArray rawQuery;          ///< "page=1&per_page=100"
    QList<QPair<QString, QString>> query; ///< form-decoded ("+" is a blank), in order
    QHash<QByteArray, QByteArray> headers; ///< names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    /// First value of a query key, or "" when absent.
    QString queryValue(const QString &key) const;
    bool hasQuery(const QString &key) const;
    QStringList queryValues(const QString &key) const;
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    /// Close the connection without answering (a dead peer, for fault tests).
    bool dropConnection = false;
    /// Reset the connection (RST) without answering.
    bool resetConnection = false;
    /// Announce the whole body, send only its first half, then close.
    bool cutBody = false;

    static HttpResponse json(int status, const QByteArray &body);
    static HttpResponse text(int status, const QByteArray &body,
                             const QByteArray &contentType = "text/plain; charset=utf-8");
    QByteArray contentType() const;
};

/// Hands a response back; may be called later (latency, slow peers), at most once.
using HttpResponder = std::function<void(const HttpResponse &)>;
using HttpHandler = std::function<void(const HttpRequest &, HttpResponder)>;

/// A small HTTP/1.1 server on a plain TCP listener. QHttpServer 6.4 cannot answer
/// late, and fault injection needs delayed, dropped and malformed answers.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    explicit HttpServer(HttpHandler handler, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;

    static QByteArray reasonPhrase(int status);
    /// Closes `socket` with RST, as a peer that crashed or a middlebox that gave up does.
    static void resetConnection(QTcpSocket *socket);
    /// Splits a raw path into decoded segments; "" for the leading slash is dropped.
    static QStringList splitPath(const QByteArray &rawPath);
    /// application/x-www-form-urlencoded: "+" is a blank, %XX a byte, UTF-8.
    static QList<QPair<QString, QString>> parseForm(const QByteArray &form);

private:
    struct Connection {
        QByteArray buffer;
        bool busy = false;   ///< a response is pending; later requests wait in the buffer
        bool closeAfter = false;
    };

    void onNewConnection();
    void process(QTcpSocket *socket);
    /// Takes one whole request off the buffer; false when more bytes are needed.
    bool takeRequest(Connection &connection, HttpRequest *request, int *errorStatus);
    void write(QTcpSocket *socket, const HttpResponse &response, bool keepAlive);

    HttpHandler m_handler;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, Connection> m_connections;
};
