/*
 * Shows a printer as a pressable card: a QR code above a caption, both derived from one stored
 * record that carries no job bytes. The constructor, setPrintingData() and setDefault() store
 * their values and then call refresh(), which passes them on to the two child widgets and to the
 * button's own text. paintEvent() draws just the card behind the children, and a click hands the
 * stored record to the action. stationPrinterCode() builds a record of the same kind from the
 * settings.
 */
#include "ui/printing/printer_qr_code.h"

#include "core/settings/app_settings.h"
#include "ui/shell/qr_code_view.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace {

// 2 points of white around the symbol, at the 96 dpi a station screen is laid out for.
constexpr int kQrPaddingPx = 3;

// The code says where to print, never what: a job's bytes have no place in it.
PrintingData withoutBytes(PrintingData printingData)
{
    // The parameter is a copy, so the caller's job keeps its bytes.
    printingData.data.clear();
    return printingData;
}

} // namespace

PrinterQrCode::PrinterQrCode(const PrintingData &printingData, bool isDefault, Action action, QWidget *parent)
    : QAbstractButton(parent)
    , m_printingData(withoutBytes(printingData))
    , m_isDefault(isDefault)
    , m_action(std::move(action))
    , m_qr(new QrCodeView(this))
    , m_caption(new QLabel(this))
{
    setObjectName(QStringLiteral("printerQrCode"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_qr->setPadding(kQrPaddingPx);
    m_qr->setPreferredSize(180);
    // The children only show; the card as a whole is the button.
    m_qr->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_caption->setObjectName(QStringLiteral("printerQrCaption"));
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_caption->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(m_qr, 0, Qt::AlignHCenter);
    layout->addWidget(m_caption);

    refresh();
    // The record is read at the moment of the click, so the action gets the one set last. An empty
    // action makes the card a plain display.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action(m_printingData);
    });
}

void PrinterQrCode::setPrintingData(const PrintingData &printingData)
{
    // Pages redraw often (every key typed on the login page); encoding the code is the costly part.
    const PrintingData code = withoutBytes(printingData);
    // Both sides are stripped of bytes here, so two jobs for the same printer that differ only in
    // their bytes do not encode the code again.
    if (code == m_printingData)
        return;
    m_printingData = code;
    refresh();
}

void PrinterQrCode::setDefault(bool isDefault)
{
    m_isDefault = isDefault;
    refresh();
}

QString PrinterQrCode::caption() const
{
    return m_printingData.printer + (m_isDefault ? QStringLiteral(" (default)") : QString());
}

QString PrinterQrCode::qrText() const { return m_printingData.toString(); }

void PrinterQrCode::setQrSize(int pixels)
{
    m_qr->setPreferredSize(pixels);
    m_qr->setFixedSize(pixels, pixels);
    updateGeometry();
}

QSize PrinterQrCode::sizeHint() const { return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint(); }

void PrinterQrCode::refresh()
{
    m_qr->setText(qrText());
    m_caption->setText(caption());
    // paintEvent() does not draw this text, so the name is not seen twice. A changed text also
    // schedules a repaint, and that brings a new default state to the border.
    setText(caption());
    setAccessibleName(caption());
}

void PrinterQrCode::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor border = m_isDefault ? QColor(0x15, 0x65, 0xC0) : QColor(0xBD, 0xBD, 0xBD);
    painter.setPen(QPen(border, m_isDefault ? 3 : 1));
    painter.setBrush(isDown() ? QColor(0xE3, 0xF2, 0xFD) : QColor(Qt::white));
    painter.drawRoundedRect(card, 8, 8);
    // QAbstractButton leaves all painting to its subclass, so the mark for keyboard focus has to
    // be drawn here as well.
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

PrintingData stationPrinterCode(const AppSettings &settings)
{
    PrintingData code;
    code.appId = settings.appId;
    code.printer = settings.printer.name;
    code.dataFormat = DataFormat::zpl;
    return code;
}
