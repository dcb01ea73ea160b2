#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

/// The printer queues of this computer as the print system lists them (CUPS on Linux and macOS,
/// the spooler on Windows), sorted by name.
QCoro::Task<QStringList> installedPrinters();
