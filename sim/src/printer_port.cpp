/*
 * Turns the connections the collector reports as closed into print jobs, kept in arrival order and
 * announced by jobReceived; listening and jamming are left to the collector.
 */
#include "printer_port.h"

#include "connection_collector.h"

PrinterPort::PrinterPort(QObject *parent)
    : QObject(parent)
    , m_collector(new ConnectionCollector(this))
{
    connect(m_collector, &ConnectionCollector::connectionClosed, this, &PrinterPort::receive);
}

bool PrinterPort::listen(const QHostAddress &address, quint16 port)
{
    return m_collector->listen(address, port);
}

quint16 PrinterPort::port() const
{
    return m_collector->port();
}

void PrinterPort::clear()
{
    m_jobs.clear();
}

QString PrinterPort::setMode(const QString &mode)
{
    // Checked first, because the mapping below would take any other text as normal.
    if (mode != "normal" && mode != "jam")
        return "The printer port's mode is \"normal\" or \"jam\"";
    if (!m_collector->setMode(mode == "jam" ? ConnectionCollector::Mode::jam : ConnectionCollector::Mode::normal))
        return "The printer port cannot listen again";
    return {};
}

QString PrinterPort::mode() const
{
    return m_collector->mode() == ConnectionCollector::Mode::jam ? "jam" : "normal";
}

void PrinterPort::receive(const QByteArray &job)
{
    // A status probe that connects and sends nothing is not a job.
    if (job.isEmpty())
        return;
    // Stored before the signal, so a slot that reads jobs() finds the new job.
    m_jobs << job;
    emit jobReceived(job);
}
