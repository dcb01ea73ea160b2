#include "ui/shell/qr_code_view.h"

#include <QImage>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>

namespace {

/// The symbol's modules row by row; false for an empty text or one the encoder refuses.
bool encodeBits(const QString &text, QVector<bool> &bits, int &modules)
{
    bits.clear();
    modules = 0;
    if (text.isEmpty())
        return false;
    try {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setMargin(0);
        // ASCII needs no ECI marker (older phone readers stumble on one); anything else is UTF-8.
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii)
            writer.setEncoding(ZXing::CharacterSet::UTF8);
        const ZXing::BitMatrix matrix = writer.encode(text.toStdWString(), 0, 0);
        if (matrix.width() <= 0 || matrix.width() != matrix.height())
            return false;
        modules = matrix.width();
        bits.resize(modules * modules);
        for (int y = 0; y < modules; ++y) {
            for (int x = 0; x < modules; ++x)
                bits[y * modules + x] = matrix.get(x, y);
        }
        return true;
    } catch (const std::exception &) {
        // Too long for any QR version: nothing to show rather than a broken page.
        bits.clear();
        modules = 0;
        return false;
    }
}

} // namespace

QrCodeView::QrCodeView(QWidget *parent)
    : QrCodeView(QString(), parent)
{
}

QrCodeView::QrCodeView(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void QrCodeView::setText(const QString &text)
{
    // Pages redraw often (every key typed on the login page); encoding is the costly part.
    if (text == m_text)
        return;
    m_text = text;
    encode();
    update();
}

void QrCodeView::setPadding(int pixels)
{
    m_padding = std::max(0, pixels);
    updateGeometry();
    update();
}

void QrCodeView::setPreferredSize(int pixels)
{
    m_preferred = std::max(16, pixels);
    updateGeometry();
}

QSize QrCodeView::sizeHint() const { return {m_preferred, m_preferred}; }

QSize QrCodeView::minimumSizeHint() const
{
    // Two pixels a module is the least a camera reads reliably off a screen.
    const int least = std::max(32, 2 * m_modules + 2 * m_padding);
    return {least, least};
}

void QrCodeView::encode() { encodeBits(m_text, m_bits, m_modules); }

void QrCodeView::paintModules(QPainter &painter, const QRect &area, const QVector<bool> &bits, int modules,
                              int padding)
{
    const int side = std::min(area.width(), area.height());
    const QRect square(area.x() + (area.width() - side) / 2, area.y() + (area.height() - side) / 2, side, side);
    painter.fillRect(square, Qt::white);
    if (modules <= 0)
        return;
    const int inner = side - 2 * padding;
    const int module = std::max(1, inner / modules);
    const int symbol = module * modules;
    const QPoint origin(square.x() + (side - symbol) / 2, square.y() + (side - symbol) / 2);
    for (int y = 0; y < modules; ++y) {
        int x = 0;
        while (x < modules) {
            if (!bits[y * modules + x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < modules && bits[y * modules + x])
                ++x;
            painter.fillRect(origin.x() + start * module, origin.y() + y * module, (x - start) * module, module,
                             Qt::black);
        }
    }
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintModules(painter, rect(), m_bits, m_modules, m_padding);
}

QImage QrCodeView::render(const QString &text, int size, int padding)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVector<bool> bits;
    int modules = 0;
    encodeBits(text, bits, modules);
    QPainter painter(&image);
    paintModules(painter, image.rect(), bits, modules, padding);
    return image;
}
