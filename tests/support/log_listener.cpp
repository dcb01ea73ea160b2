/*
 * Collects the log lines a PaperTrailClient sends over TCP and points that client at itself for
 * its own lifetime. The constructor listens on a free loopback port before it passes the port on.
 * Each complete line is stored first and then signalled, and waitForMessage polls the stored lines
 * while events run.
 */
#include "log_listener.h"

#include "core/network/paper_trail_client.h"

#include <QTcpSocket>
#include <QTest>

LogListener::LogListener(PaperTrailClient &log, QObject *parent)
    : QObject(parent)
    , m_log(log)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A fragment without its newline stays in the socket's buffer until a later
                // readyRead completes it.
                while (socket->canReadLine()) {
                    QString line = QString::fromUtf8(socket->readLine());
                    if (line.endsWith(QLatin1String("\r\n")))
                        line.chop(2);
                    m_lines.append(line);
                    Q_EMIT lineReceived(line);
                }
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    m_log.setDestination(QStringLiteral("127.0.0.1"), m_server.serverPort());
}

LogListener::~LogListener()
{
    m_log.setDestination(QString(), 0);
}

QStringList LogListener::messages() const
{
    QStringList result;
    // Cuts at the first separator only: "a | b | c" gives "b | c", and a line without one gives an
    // empty message.
    for (const QString &line : m_lines)
        result.append(line.section(QStringLiteral(" | "), 1));
    return result;
}

bool LogListener::waitForMessage(const QString &message, int timeoutMs)
{
    return QTest::qWaitFor([&] { return messages().contains(message); }, timeoutMs);
}
