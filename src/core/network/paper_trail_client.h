#pragma once

#include <QString>

/// Fire-and-forget remote log: one TCP connection per line, never blocks the caller.
class PaperTrailClient
{
public:
    static void sendInfoMessageToPaperTrail(const QString &message);
    static void sendWarningMessageToPaperTrail(const QString &message);
    static void sendMessageToPaperTrail(const QString &message, const QString &level);

    /// The log destination from the deployment configuration; an empty host drops every line.
    static void setDestination(const QString &host, quint16 port);
    static void setSystemName(const QString &name);
    static void setProgramName(const QString &name);
    static QString programName();
    static QString systemName();

    /// The exact line sent for a message at the current local time (without connecting).
    static QByteArray formatLine(const QString &message, const QString &level);
};
