#include "labels_creator/free_text_label_job.h"

#include "printing/label_bytes.h"
#include "printing/zpl_creator.h"

PrintingData freeTextLabelJob(const QString &text, const QDateTime &now, const PrinterSettings &printer)
{
    PrintingData job;
    job.dataFormat = DataFormat::zpl;
    job.printer = printer.name;
    job.appId = printer.appIdForPrint;
    job.data = labelBytes(ZplCreator::freeTextLabel(text, now));
    return job;
}
