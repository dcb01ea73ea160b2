#include "log_sink.h"

#include "connection_collector.h"

LogSink::LogSink(QObject *parent)
    : QObject(parent)
    , m_collector(new ConnectionCollector(this))
{
    connect(m_collector, &ConnectionCollector::connectionClosed, this, &LogSink::receive);
}

bool LogSink::listen(const QHostAddress &address, quint16 port)
{
    return m_collector->listen(address, port);
}

quint16 LogSink::port() const
{
    return m_collector->port();
}

void LogSink::clear()
{
    m_lines.clear();
    m_raw.clear();
}

void LogSink::receive(QByteArray bytes)
{
    m_raw << bytes;
    // Lines end with CR LF only; a lone LF inside one is the sender's and stays visible.
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf("\r\n");
        const QByteArray line = end < 0 ? bytes : bytes.left(end);
        bytes.remove(0, end < 0 ? bytes.size() : end + 2);
        const QString text = QString::fromUtf8(line);
        m_lines << text;
        emit lineReceived(text);
    }
}
