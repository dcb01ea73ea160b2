#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <memory>

/// What the station asks of the machine it runs on. Tests hand the station their own to pose as
/// another OS.
class Platform
{
public:
    enum class Os { Windows, Linux, MacOs, Android, Ios };

    virtual ~Platform() = default;
    virtual Os os() const;
    virtual QString environmentVariable(const QString &name) const;
    /// The program's product version, the part before any "+"; "" when unknown.
    virtual QString programVersion() const;
    /// IPv4 addresses of the machine's network interfaces, in the order the system lists them.
    virtual QList<QHostAddress> ipv4Addresses() const;
    /// Every address of every network interface (IPv4 and IPv6, loopback included), one list per
    /// interface, interfaces in the order the system lists them.
    virtual QList<QList<QHostAddress>> interfaceAddresses() const;
    /// The system's temporary folder, without a trailing separator.
    virtual QString tempPath() const;

    bool isWindows() const { return os() == Os::Windows; }
    bool isMobile() const { return os() == Os::Android || os() == Os::Ios; }
};
