#include "core/network/paper_trail_client.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

namespace {

struct LogState {
    QString host;
    quint16 port = 0;
    QString systemName;
    QString programName;
    int inFlight = 0;
};

LogState &state()
{
    static LogState s;
    return s;
}

// A destination that swallows SYNs would otherwise pile up sockets until the station runs out of
// descriptors; past this many unfinished sends a line is dropped like any other lost line.
constexpr int kMaxInFlight = 256;
constexpr int kConnectTimeoutMs = 5000;

} // namespace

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
    state().host = host;
    state().port = port;
}

void PaperTrailClient::setSystemName(const QString &name) { state().systemName = name; }
void PaperTrailClient::setProgramName(const QString &name) { state().programName = name; }
QString PaperTrailClient::programName() { return state().programName; }
QString PaperTrailClient::systemName() { return state().systemName; }

QByteArray PaperTrailClient::formatLine(const QString &message, const QString &level)
{
    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return (time + QLatin1Char(' ') + state().systemName + QLatin1Char(' ') + state().programName
            + QLatin1Char(' ') + level + QStringLiteral(" | ") + text + QStringLiteral("\r\n"))
        .toUtf8();
}

void PaperTrailClient::sendMessageToPaperTrail(const QString &message, const QString &level)
{
    LogState &s = state();
    if (s.host.isEmpty() || s.port == 0 || s.inFlight >= kMaxInFlight)
        return;

    const QByteArray line = formatLine(message, level);
    auto *socket = new QTcpSocket;
    ++s.inFlight;
    auto finish = [socket] {
        if (socket->property("finished").toBool())
            return;
        socket->setProperty("finished", true);
        --state().inFlight;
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
    socket->connectToHost(s.host, s.port);
}
