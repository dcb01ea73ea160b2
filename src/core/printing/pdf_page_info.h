#pragma once

#include <QString>
#include <QStringList>

/// One page of a label sheet: the sheet's own code for header and footer, and one cell per code.
struct PdfPageInfo
{
    QString pageCode;
    QStringList codes;
    /// One caption per cell; empty means every cell is captioned by its code.
    QStringList labels;
};
