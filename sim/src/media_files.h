#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

/// The files the site hands out: preview pictures, UV-coating PDFs and ZPL labels.
namespace MediaFiles {

/// A small PNG, coloured by the name and labelled with it.
QByteArray previewPng(const QString &name);
/// A one-page PDF that draws a coating area and the given lines of text.
QByteArray simplePdf(const QStringList &lines);
/// The print provider's label for one shipment (4x6 in at 203 dpi).
QByteArray shippingLabelZpl(const ordered_json &shipment);
/// The packing list of a ship group, as the order-management server renders it.
QByteArray packingListZpl(const ordered_json &shipGroup);

} // namespace MediaFiles
