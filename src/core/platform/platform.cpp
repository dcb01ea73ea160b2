/*
 * Answers questions about the machine from Qt and the build target, with no state of its own:
 * addresses and environment are read anew on each call, so two answers can differ.
 */
#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkInterface>


Platform::Os Platform::os() const
{
#if defined(Q_OS_WIN)
    return Os::Windows;
#elif defined(Q_OS_ANDROID)
    return Os::Android;
#elif defined(Q_OS_IOS)
    return Os::Ios;
#elif defined(Q_OS_MACOS)
    return Os::MacOs;
#else
    // Other targets without a branch above, such as a BSD, count as Linux too.
    return Os::Linux;
#endif
}

QString Platform::environmentVariable(const QString &name) const
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString Platform::programVersion() const
{
    // Keeps what stands before the first plus: "2.3.1+build7" gives "2.3.1", and a version without
    // a plus stays whole.
    return QCoreApplication::applicationVersion().section(QLatin1Char('+'), 0, 0);
}

QList<QHostAddress> Platform::ipv4Addresses() const
{
    QList<QHostAddress> result;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                result.append(entry.ip());
        }
    }
    return result;
}

QList<QList<QHostAddress>> Platform::interfaceAddresses() const
{
    QList<QList<QHostAddress>> result;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        QList<QHostAddress> addresses;
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            addresses.append(entry.ip());
        // An interface without addresses still adds its empty list.
        result.append(addresses);
    }
    return result;
}

QString Platform::tempPath() const
{
    return QDir::tempPath();
}

