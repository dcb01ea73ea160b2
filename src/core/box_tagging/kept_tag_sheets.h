#pragma once

#include "core/data/tags_sheet.h"

#include <QHash>
#include <QList>
#include <QString>

/// Tag sheets the tag service made for a print try that failed, by box type, kept for the whole
/// session so that the next try prints them instead of making new ones, whichever page it starts
/// from.
struct KeptTagSheets {
    /// Made and bound to their type (read again), waiting for their document.
    QHash<QString, QList<TagsSheet>> unprinted;
    /// Made, but not bound to their type yet: the next try binds them.
    QHash<QString, QList<TagsSheet>> unbound;
};
