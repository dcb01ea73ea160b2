#include "core/printing/zpl_creator.h"

#include <algorithm>

namespace {

// A character the printer would read as a command (^ and ~ start one) or as a control code.
bool isZplSpecial(QChar c) { return c == u'^' || c == u'~' || c.unicode() < 0x20 || c.unicode() == 0x7f; }

} // namespace

void ZplCreator::addFieldData(const QString &prefix, const QString &text)
{
    if (std::none_of(text.begin(), text.end(), isZplSpecial)) {
        m_commands.append(QStringLiteral("^FD") + prefix + text + QStringLiteral("^FS"));
        return;
    }
    // ^FH makes "_" followed by two hex digits one byte of the field, so the operator's ^ and ~ are
    // printed instead of ending the field; "_" itself is escaped in such a field too.
    QString escaped;
    escaped.reserve(text.size() * 3);
    for (const QChar c : text) {
        if (isZplSpecial(c) || c == u'_')
            escaped += QStringLiteral("_%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            escaped += c;
    }
    m_commands.append(QStringLiteral("^FH"));
    m_commands.append(QStringLiteral("^FD") + prefix + escaped + QStringLiteral("^FS"));
}

QString ZplCreator::unprintable(const QString &text)
{
    QString found;
    for (const QChar c : text) {
        if (c.unicode() > 0xff && !found.contains(c))
            found += c;
    }
    return found;
}

int ZplCreator::addMargin(int x, int y)
{
    m_commands.append(QStringLiteral("^FO%1,%2").arg(QString::number(x), QString::number(y)));
    return y;
}

int ZplCreator::addText(const QString &text, int x, int y, int textHeight)
{
    addMargin(x, y);
    // Font S keeps its height at 50 dots; the caller's size widens the characters and sets the advance.
    m_commands.append(QStringLiteral("^ASN,50,%1").arg(textHeight));
    addFieldData({}, text);
    return y + textHeight;
}

int ZplCreator::addLine(int y)
{
    addMargin(0, y);
    m_commands.append(QStringLiteral("^GB%1,0,2^FS").arg(kLabelWidth));
    return y;
}

int ZplCreator::addBarcode(const QString &text, int x, int y)
{
    addMargin(x, y);
    m_commands.append(QStringLiteral("^BY3"));
    m_commands.append(QStringLiteral("^BCN,200,Y,N,N"));
    addFieldData({}, text);
    return y + 200;
}

int ZplCreator::addQrCode(const QString &text, int y)
{
    addMargin(300, y);
    m_commands.append(QStringLiteral("^BQN,2,10"));
    addFieldData(QStringLiteral("QA,"), text);
    return y + 100;
}

QString ZplCreator::label() const
{
    return QStringLiteral("^XA\n") + m_commands.join(QLatin1Char('\n')) + QStringLiteral("\n^XZ");
}

QString ZplCreator::freeTextLabel(const QString &text, const QDateTime &now)
{
    ZplCreator zpl;
    int y = zpl.addText(text, 300, 50, 70);
    y = zpl.addLine(y);
    // Long texts need the whole width for their bars; short ones sit under the centred title.
    const int barcodeX = text.size() > 15 ? 50 : 280;
    y = zpl.addBarcode(text, barcodeX, y + 200);
    zpl.addQrCode(text, y + 100);
    // The bottom rule stays at a fixed place on the label, whatever the QR code took.
    const int bottom = zpl.addLine(1150);
    zpl.addText(QStringLiteral("Printed: ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), 200,
                bottom + 10);
    return zpl.label();
}
