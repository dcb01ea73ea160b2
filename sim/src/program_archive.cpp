/*
 * Collects entries and writes them as a ZIP into memory. addFolder() and addFile() just queue
 * entries; build() writes them through QuaZip in the order added, under one shared time stamp, and
 * can run again because it leaves the queue unchanged. On failure it returns nothing rather than a
 * partial archive.
 */
#include "program_archive.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {
constexpr uint kOsUnix = 3;
constexpr quint32 kRegularFile = 0100000;
constexpr quint32 kDirectory = 0040000;
constexpr quint32 kMsDosDirectory = 0x10;
} // namespace

ProgramArchive::ProgramArchive(QDateTime stamp)
    : m_stamp(std::move(stamp))
{
}

void ProgramArchive::addFolder(const QString &name)
{
    // A trailing slash marks a ZIP entry as a folder: "bin" is stored as "bin/".
    m_entries.append({name.endsWith('/') ? name : name + '/', {}, true, false});
}

void ProgramArchive::addFile(const QString &name, const QByteArray &content, bool executable)
{
    m_entries.append({name, content, false, executable});
}

QByteArray ProgramArchive::script(const QString &body)
{
    return QByteArray("#!/bin/sh\n") + body.toUtf8() + (body.endsWith('\n') ? "" : "\n");
}

QByteArray ProgramArchive::build(QString *error) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setOsCode(kOsUnix);
    if (!zip.open(QuaZip::mdCreate)) {
        *error = QStringLiteral("cannot create archive (zip error %1)").arg(zip.getZipError());
        return {};
    }
    for (const Entry &entry : m_entries) {
        QuaZipNewInfo info(entry.name);
        // QDateTime of the store is UTC; ZIP keeps a zone-less local stamp.
        info.dateTime = m_stamp.toLocalTime();
        const quint32 mode = entry.folder ? (kDirectory | 0755)
                                          : (kRegularFile | (entry.executable ? 0755 : 0644));
        // The Unix mode sits in the high 16 bits, the DOS flags in the low ones: an executable
        // gives 0100755 << 16, a folder 0040755 << 16 with 0x10 added.
        info.externalAttr = (mode << 16) | (entry.folder ? kMsDosDirectory : 0);
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info)) {
            *error = QStringLiteral("cannot add %1 (zip error %2)").arg(entry.name, QString::number(file.getZipError()));
            return {};
        }
        if (!entry.folder && file.write(entry.content) != entry.content.size()) {
            *error = QStringLiteral("cannot write %1").arg(entry.name);
            return {};
        }
        file.close();
        if (file.getZipError() != 0) {
            *error = QStringLiteral("cannot close %1 (zip error %2)").arg(entry.name, QString::number(file.getZipError()));
            return {};
        }
    }
    // Closing writes the central directory into the buffer, so bytes is complete only from here
    // on.
    zip.close();
    if (zip.getZipError() != 0) {
        *error = QStringLiteral("cannot finish archive (zip error %1)").arg(zip.getZipError());
        return {};
    }
    return bytes;
}
