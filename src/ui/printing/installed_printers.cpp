#include "ui/printing/installed_printers.h"

#include "core/platform/background.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPrinterInfo>

QCoro::Task<QStringList> installedPrinters()
{
    // The print system answers from its server, or from every network printer it knows of: that
    // can take seconds.
    const auto ask = [] {
        // Qt makes its print support on first use without a lock, and overlapping upkeep passes
        // or pages may ask at the same time: one question at a time.
        static QMutex asking;
        const QMutexLocker locker(&asking);
        return QPrinterInfo::availablePrinterNames();
    };
    QStringList names = co_await runInBackground(ask);
    names.sort(Qt::CaseInsensitive);
    co_return names;
}
