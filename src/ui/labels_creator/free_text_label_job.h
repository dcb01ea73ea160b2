#pragma once

#include "core/data/printing_data.h"
#include "core/settings/app_settings.h"

#include <QDateTime>
#include <QString>

/// The print job of a free-text label: the label for `text` printed at `now`, for the station's
/// default label printer and the station that prints for it.
PrintingData freeTextLabelJob(const QString &text, const QDateTime &now, const PrinterSettings &printer);
