#pragma once

#include <QDateTime>
#include <QString>

/// One object of a store listing.
struct S3Object {
    QString key;
    QDateTime lastModified; ///< UTC
    qint64 size = 0;
};
