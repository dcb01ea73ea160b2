#include "core/printing/zpl_creator.h"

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
    m_commands.append(QStringLiteral("^FD") + text + QStringLiteral("^FS"));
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
    m_commands.append(QStringLiteral("^FD") + text + QStringLiteral("^FS"));
    return y + 200;
}

int ZplCreator::addQrCode(const QString &text, int y)
{
    addMargin(300, y);
    m_commands.append(QStringLiteral("^BQN,2,10"));
    m_commands.append(QStringLiteral("^FDQA,") + text + QStringLiteral("^FS"));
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
