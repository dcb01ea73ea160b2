/*
 * Builds small documents in memory from a name, some text lines or a JSON record, with no files
 * read or written. The picture is painted and encoded by Qt, whereas the PDF and the ZPL labels
 * are put together as text, byte by byte. Text from outside goes through zplText() or pdfEscape()
 * first, so that it cannot end a field or string early. The functions share no state.
 */
#include "media_files.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace MediaFiles {
namespace {

/// ZPL field data must not carry the command characters ^ and ~.
QByteArray zplText(const std::string &text)
{
    QByteArray bytes = QByteArray::fromStdString(text);
    bytes.replace('^', ' ').replace('~', ' ');
    return bytes;
}

QByteArray pdfEscape(const QString &text)
{
    // Latin-1 gives one byte per character, as the simple PDF font expects. The backslash is
    // replaced first; done last, it would also double the ones added before the brackets.
    QByteArray bytes = text.toLatin1();
    bytes.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return bytes;
}

} // namespace

QByteArray previewPng(const QString &name)
{
    // The hash merely spreads names over colours; the same name gives the same colour on each run.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    // The casts matter because char may be signed and would give a negative hue. A first byte of
    // 128 gives hue 180, and 255 gives 358, still below the limit of 360; the saturation lies
    // between 90 and 189.
    const QColor colour = QColor::fromHsv(quint8(digest[0]) * 360 / 256, 90 + quint8(digest[1]) % 100, 200);
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(colour);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setPen(QPen(colour.darker(160), 6));
        painter.drawRect(12, 12, image.width() - 24, image.height() - 24);
        // Text needs the font database, which only a GUI application has.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QFont font = painter.font();
            font.setPixelSize(24);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, name);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray simplePdf(const QStringList &lines)
{
    QByteArray content = "0.2 0.2 0.2 rg 72 72 720 1000 re f\n0 0 1 rg 144 144 576 300 re f\nBT /F1 36 Tf 0 0 0 rg 72 1180 Td\n";
    // Td moves relative to the start of the previous line, so the first line has none: the
    // baselines are 1180, 1136, 1092 and so on.
    for (qsizetype i = 0; i < lines.size(); ++i)
        content += (i ? "0 -44 Td " : "") + QByteArray("(") + pdfEscape(lines[i]) + ") Tj\n";
    content += "ET\n";

    // An object's number is its place in this list plus one, and references such as "4 0 R" rely
    // on it, so entries cannot be reordered freely.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 864 1296] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, since the table needs the position of its first
        // byte; the first object starts at 9, right after the header line.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count includes the free entry 0, so five objects give "0 6". Entries must be exactly 20
    // bytes long, which is why there is a blank before the line feed.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray shippingLabelZpl(const ordered_json &shipment)
{
    // value() falls back to the default when a key is absent; a key that is present with an
    // unsuitable type makes it throw.
    const QByteArray tracking = zplText(shipment.value("trackingNumber", std::string()));
    const QByteArray shipper = zplText(shipment.value("shipperType", std::string("UPS")));
    const QByteArray service = zplText(shipment.value("serviceCode", std::string()));
    const QByteArray order = QByteArray::number(shipment.value("_order", 0));
    const double weight = shipment.value("weight", 0.0);
    // 4 by 6 inches at 203 dots per inch are 812 by 1218 dots; the ^FO positions below count in
    // the same dots.
    QByteArray zpl = "^XA\n^PW812\n^LL1218\n^CI0\n";
    zpl += "^FO40,40^A0N,60,60^FD" + shipper + " " + service + "^FS\n";
    zpl += "^FO40,120^GB730,4,4^FS\n";
    zpl += "^FO40,150^A0N,32,32^FDSHIP TO: QUILLON CUSTOMER ORDER " + order + "^FS\n";
    zpl += "^FO40,200^A0N,32,32^FD1200 PRESS LANE, LAS VEGAS NV 89101^FS\n";
    zpl += "^FO40,260^A0N,28,28^FDWEIGHT: " + QByteArray::number(weight, 'f', 2) + " LB^FS\n";
    // The type is checked as well, because the tag may be present but null, and get() would then
    // throw.
    if (shipment.contains("packageTag") && shipment["packageTag"].is_string())
        zpl += "^FO560,260^A0N,28,28^FD" + zplText(shipment["packageTag"].get<std::string>()) + "^FS\n";
    zpl += "^FO40,330^GB730,4,4^FS\n";
    zpl += "^FO80,380^BY3^BCN,200,Y,N,N^FD" + tracking + "^FS\n";
    zpl += "^FO40,700^A0N,40,40^FDTRACKING #: " + tracking + "^FS\n";
    zpl += "^XZ\n";
    return zpl;
}

QByteArray packingListZpl(const ordered_json &shipGroup)
{
    const QByteArray barcode = zplText(shipGroup.value("box_barcode", std::string()));
    QByteArray zpl = "^XA\n^PW812\n^LL1218\n^CI0\n";
    zpl += "^FO40,40^A0N,50,50^FDPACKING LIST^FS\n";
    zpl += "^FO40,110^A0N,32,32^FDORDER " + QByteArray::number(shipGroup.value("order", 0)) + "  SHIP BOX "
           + barcode + "^FS\n";
    zpl += "^FO40,160^BY2^BCN,100,Y,N,N^FD" + barcode + "^FS\n";
    // The first row starts below the barcode, which spans 160 to 260 plus its printed text; the
    // third row is at 400.
    int y = 320;
    for (const auto &item : shipGroup.value("items", ordered_json::array())) {
        zpl += "^FO40," + QByteArray::number(y) + "^A0N,28,28^FD"
               + zplText(item.value("reference_id", std::string())) + "  "
               + zplText(item.value("product", std::string())) + "  QTY "
               + QByteArray::number(item.value("quantity", 0)) + "^FS\n";
        y += 40;
    }
    zpl += "^XZ\n";
    return zpl;
}

} // namespace MediaFiles
