#pragma once

#include <QStringList>
#include <QTcpServer>

class PaperTrailClient;

/// A real TCP log destination for tests: keeps every line the station sends, and points the
/// station's remote log at itself while it lives.
class LogListener : public QObject
{
    Q_OBJECT
public:
    explicit LogListener(PaperTrailClient &log, QObject *parent = nullptr);
    ~LogListener() override;

    quint16 port() const { return m_server.serverPort(); }
    /// Lines received so far, without their CR LF, in arrival order.
    QStringList lines() const { return m_lines; }
    /// Only the message parts (after " | ").
    QStringList messages() const;
    void clear() { m_lines.clear(); }
    /// Waits until a received message equals `message`; false after `timeoutMs`.
    bool waitForMessage(const QString &message, int timeoutMs = 5000);

Q_SIGNALS:
    void lineReceived(const QString &line);

private:
    PaperTrailClient &m_log;
    QTcpServer m_server;
    QStringList m_lines;
};
