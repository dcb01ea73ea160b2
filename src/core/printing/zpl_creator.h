#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

/// Builds the text of one ZPL II label from positioned elements. Coordinates are printer dots from
/// the top-left corner; each add* call takes the y where its element starts and returns the y where
/// the next one may start. A builder serves one label.
class ZplCreator
{
public:
    /// Width of every horizontal rule, in dots: the width of the station's label stock.
    static constexpr int kLabelWidth = 795;

    int addMargin(int x, int y);
    int addText(const QString &text, int x, int y, int textHeight = 50);
    int addLine(int y);
    int addBarcode(const QString &text, int x, int y);
    int addQrCode(const QString &text, int y);

    /// "^XA", every command on a line of its own, "^XZ"; no final line break.
    QString label() const;
    const QStringList &commands() const { return m_commands; }

    /// The characters of `text` a label cannot print (beyond the printer's single-byte set), each once.
    static QString unprintable(const QString &text);

    /// The free-text label of the labels creator: the text large on top, as Code 128 and as QR,
    /// and the print time at the bottom.
    static QString freeTextLabel(const QString &text, const QDateTime &now);

private:
    /// "^FD" + prefix + text + "^FS". A text holding ^, ~ or a control character goes hex-escaped
    /// after "^FH", so it prints as typed instead of being read as commands; other texts unchanged.
    void addFieldData(const QString &prefix, const QString &text);

    QStringList m_commands;
};
