/*
 * Converts between label text and job bytes one for one: U+20AC goes out as 0xAC and returns as
 * U+00AC.
 */
#include "core/printing/label_bytes.h"

QByteArray labelBytes(const QString &labelText)
{
    QByteArray bytes;
    bytes.resize(labelText.size());
    for (qsizetype i = 0; i < labelText.size(); ++i)
        bytes[i] = static_cast<char>(labelText.at(i).unicode() & 0xFF);
    return bytes;
}

QString labelText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}
