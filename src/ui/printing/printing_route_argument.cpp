/*
 * Unpacks the QVariant that travels with a printing route, choosing by its stored type; a job or
 * PDF of an unusable type throws std::invalid_argument.
 */
#include "ui/printing/printing_route_argument.h"

#include "core/printing/label_bytes.h"

#include <stdexcept>

PrintingData printingDataFromArgument(const QVariant &argument)
{
    if (argument.metaType() == QMetaType::fromType<PrintingData>())
        return argument.value<PrintingData>();
    if (argument.typeId() == QMetaType::QString)
        return PrintingData::fromString(argument.toString());
    throw std::invalid_argument("a printing route needs a PrintingData argument");
}

QByteArray pdfBytesFromArgument(const QVariant &argument)
{
    if (argument.typeId() == QMetaType::QByteArray)
        return argument.toByteArray();
    // An invalid variant carries no value and yields empty bytes instead of an exception.
    if (!argument.isValid())
        return {};
    throw std::invalid_argument("the PDF printing route needs the document's bytes");
}

QString labelTextFromArgument(const QVariant &argument)
{
    if (argument.typeId() == QMetaType::QByteArray)
        return labelText(argument.toByteArray());
    // Other types use QVariant's own conversion, which gives an empty string where none exists.
    return argument.toString();
}
