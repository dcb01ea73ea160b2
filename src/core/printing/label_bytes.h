#pragma once

#include <QByteArray>
#include <QString>

/// The bytes a label printer gets for a label text: one byte per UTF-16 code unit, its low 8 bits.
/// Plain ASCII passes unchanged; anything wider is cut, never encoded, because the printers read
/// the job as single-byte text.
QByteArray labelBytes(const QString &labelText);

/// The label text of job bytes, one character per byte (the inverse of labelBytes for bytes).
QString labelText(const QByteArray &bytes);
