#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

/// A ZIP archive of a station program built in memory, with Unix modes in the
/// entries' external attributes so an unpacked program stays startable.
class ProgramArchive
{
public:
    explicit ProgramArchive(QDateTime stamp);

    void addFolder(const QString &name);
    void addFile(const QString &name, const QByteArray &content, bool executable = false);
    /// The archive bytes; an empty array (with the reason) when QuaZip fails.
    QByteArray build(QString *error) const;

    /// A "#!/bin/sh" program with the given body.
    static QByteArray script(const QString &body);

private:
    struct Entry {
        QString name;
        QByteArray content;
        bool folder = false;
        bool executable = false;
    };
    QDateTime m_stamp;
    QList<Entry> m_entries;
};
