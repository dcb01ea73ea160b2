/*
 * Encodes the label for a text and a time as ZPL bytes and wraps them in a job titled "Label "
 * plus the text.
 */
#include "ui/labels_creator/free_text_label_job.h"

#include "core/printing/label_bytes.h"
#include "core/printing/zpl_creator.h"

PrintingData freeTextLabelJob(const QString &text, const QDateTime &now, const PrinterSettings &printer)
{
    return PrintingData::forPrinter(printer, DataFormat::zpl, labelBytes(ZplCreator::freeTextLabel(text, now)),
                                    QStringLiteral("Label ") + text);
}
