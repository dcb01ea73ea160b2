#pragma once

#include "core/data/printing_data.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

/// Route arguments of the printing pages. A job travels as the record itself; its JSON text (as a
/// device sends it) is read too. Any other kind is a programming fault and fails the route.
PrintingData printingDataFromArgument(const QVariant &argument);
/// The PDF document of "printingPage".
QByteArray pdfBytesFromArgument(const QVariant &argument);
/// The label text of "printingZplPage" (bytes are read one character per byte).
QString labelTextFromArgument(const QVariant &argument);
