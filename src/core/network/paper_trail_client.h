#pragma once

#include <QObject>
#include <QString>

/// Fire-and-forget remote log: one TCP connection per line, never blocks the caller. Lines still
/// on their way when the client goes are dropped like any other lost line.
class PaperTrailClient
{
public:
    PaperTrailClient();
    ~PaperTrailClient();
    PaperTrailClient(const PaperTrailClient &) = delete;
    PaperTrailClient &operator=(const PaperTrailClient &) = delete;

    void sendInfoMessageToPaperTrail(const QString &message);
    void sendWarningMessageToPaperTrail(const QString &message);
    void sendMessageToPaperTrail(const QString &message, const QString &level);

    /// The log destination from the deployment configuration; an empty host drops every line.
    void setDestination(const QString &host, quint16 port);
    void setSystemName(const QString &name) { m_systemName = name; }
    void setProgramName(const QString &name) { m_programName = name; }
    QString programName() const { return m_programName; }
    QString systemName() const { return m_systemName; }

    /// The exact line sent for a message at the current local time (without connecting).
    QByteArray formatLine(const QString &message, const QString &level) const;

private:
    QString m_host;
    quint16 m_port = 0;
    QString m_systemName;
    QString m_programName;
    int m_inFlight = 0;
    /// Parent of the sockets of lines on their way.
    QObject m_sockets;
};
