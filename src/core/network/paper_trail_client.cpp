#include "core/network/paper_trail_client.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A destination that swallows SYNs would otherwise pile up sockets until the station runs out of
// descriptors; past this many unfinished sends a line is dropped like any other lost line.
constexpr int kMaxInFlight = 256;
constexpr int kConnectTimeoutMs = 5000;

} // namespace

PaperTrailClient::PaperTrailClient() = default;

PaperTrailClient::~PaperTrailClient()
{
    // The sockets' own finish handlers must not count down a client that is going away.
    for (QTcpSocket *socket : m_sockets.findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly))
        socket->disconnect();
}

void PaperTrailClient::sendInfoMessageToPaperTrail(const QString &message)
{
    sendMessageToPaperTrail(message, QStringLiteral("INFO"));
}

void PaperTrailClient::sendWarningMessageToPaperTrail(const QString &message)
{
    sendMessageToPaperTrail(message, QStringLiteral("WARNING"));
}

void PaperTrailClient::setDestination(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
}

QByteArray PaperTrailClient::formatLine(const QString &message, const QString &level) const
{
    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return (time + QLatin1Char(' ') + m_systemName + QLatin1Char(' ') + m_programName + QLatin1Char(' ') + level
            + QStringLiteral(" | ") + text + QStringLiteral("\r\n"))
        .toUtf8();
}

void PaperTrailClient::sendMessageToPaperTrail(const QString &message, const QString &level)
{
    if (m_host.isEmpty() || m_port == 0 || m_inFlight >= kMaxInFlight)
        return;

    const QByteArray line = formatLine(message, level);
    auto *socket = new QTcpSocket(&m_sockets);
    ++m_inFlight;
    auto finish = [this, socket] {
        if (socket->property("finished").toBool())
            return;
        socket->setProperty("finished", true);
        --m_inFlight;
        socket->abort();
        socket->deleteLater();
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, line] {
        socket->write(line);
        socket->disconnectFromHost();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, finish);
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, finish);
    QTimer::singleShot(kConnectTimeoutMs, socket, finish);
    socket->connectToHost(m_host, m_port);
}
