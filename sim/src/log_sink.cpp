/*
 * Turns finished TCP connections into log lines. The collector hands over a connection's bytes
 * once it has closed; receive() stores them raw, then splits them at CR LF and announces each
 * piece through lineReceived. Listening and the fault mode are passed on to the collector, so no
 * socket is handled here.
 */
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

QString LogSink::setMode(const QString &mode)
{
    using Mode = ConnectionCollector::Mode;
    // Unknown text lands on normal here, so the next check can tell it from a real "normal";
    // "jam", which mode() can report, is refused that way too.
    const Mode chosen = mode == QLatin1String("refuse")    ? Mode::refuse
                        : mode == QLatin1String("swallow") ? Mode::swallow
                                                           : Mode::normal;
    if (chosen == Mode::normal && mode != QLatin1String("normal"))
        return QStringLiteral("\"mode\" must be \"normal\", \"refuse\" or \"swallow\"");
    if (!m_collector->setMode(chosen))
        return QStringLiteral("cannot listen on port %1 again").arg(port());
    return {};
}

QString LogSink::mode() const
{
    switch (m_collector->mode()) {
    case ConnectionCollector::Mode::refuse:
        return QStringLiteral("refuse");
    case ConnectionCollector::Mode::swallow:
        return QStringLiteral("swallow");
    case ConnectionCollector::Mode::jam:
        return QStringLiteral("jam");
    case ConnectionCollector::Mode::normal:
        break;
    }
    return QStringLiteral("normal");
}

void LogSink::receive(QByteArray bytes)
{
    m_raw << bytes;
    // Lines end with CR LF only; a lone LF inside one is the sender's and stays visible.
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf("\r\n");
        // "a CR LF b" gives "a" and then "b", while "a CR LF" gives just "a", with no empty line
        // after it.
        const QByteArray line = end < 0 ? bytes : bytes.left(end);
        bytes.remove(0, end < 0 ? bytes.size() : end + 2);
        const QString text = QString::fromUtf8(line);
        m_lines << text;
        emit lineReceived(text);
    }
}
