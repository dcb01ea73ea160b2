#include "ui/printing/installed_printers.h"

#include <QCoro/QCoroTimer>
#include <QPrinterInfo>
#include <QTimer>

#include <chrono>

QCoro::Task<QStringList> installedPrinters()
{
    // Let the page paint its busy state before the print system is asked.
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(std::chrono::milliseconds(0));
    co_await tick;
    QStringList names = QPrinterInfo::availablePrinterNames();
    names.sort(Qt::CaseInsensitive);
    co_return names;
}
