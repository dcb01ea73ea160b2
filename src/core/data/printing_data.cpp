/*
 * Builds print jobs and carries them as JSON text, with the payload bytes in base64. fromString
 * parses the text and hands it to fromJson; toString dumps what toJson builds. The description is
 * not part of the JSON, so it is lost on a round trip.
 */
#include "core/data/printing_data.h"

#include "core/data/json_reader.h"

ordered_json PrinterSettings::toJson() const
{
    // The library turns a list of pairs that each start with a text into an object, not an array.
    return {{"name", name.toStdString()}, {"appIdForPrint", appIdForPrint.toStdString()}};
}

PrintingData PrintingData::forPrinter(const PrinterSettings &printer, DataFormat format, QByteArray data,
                                      QString description)
{
    return PrintingData{printer.appIdForPrint, printer.name, format, std::move(data), std::move(description)};
}

PrintingData PrintingData::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "PrintingData");
    PrintingData job;
    job.printer = in.requiredText("printer");
    job.appId = in.requiredText("appId");
    job.dataFormat = in.nullableEnum<DataFormat>("dataFormat").value_or(DataFormat::zpl);
    // A missing or null payload leaves data empty, and toJson omits the key for empty data, so
    // such a job survives a round trip.
    if (in.find("data")) {
        // Strict decoding: "SGk=" gives the bytes "Hi", while a stray character such as the one in
        // "SG*k" fails the job instead of being skipped.
        const auto decoded =
            QByteArray::fromBase64Encoding(in.requiredText("data").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            in.fail("data", QStringLiteral("is not valid base64"));
        job.data = *decoded;
    }
    return job;
}

PrintingData PrintingData::fromString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The last argument turns off the library's exceptions; bad text gives a discarded value,
    // reported below as JsonParseError.
    const ordered_json json = ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (json.is_discarded())
        throw JsonParseError(QStringLiteral("PrintingData: not JSON text"));
    return fromJson(json);
}

ordered_json PrintingData::toJson() const
{
    ordered_json json = ordered_json::object();
    json["appId"] = toJsonText(appId);
    json["printer"] = toJsonText(printer);
    json["dataFormat"] = toJsonText(wireWord(dataFormat));
    if (!data.isEmpty())
        json["data"] = data.toBase64().toStdString();
    return json;
}

QString PrintingData::toString() const
{
    return QString::fromStdString(toJson().dump());
}
