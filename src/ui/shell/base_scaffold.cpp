#include "ui/shell/base_scaffold.h"

#include "core/network/paper_trail_client.h"
#include "core/platform/log_categories.h"
#include "core/station/station.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMetaEnum>
#include <QTimer>

namespace {

QString logicalKeyText(const QKeyEvent &event)
{
    const char *name = QMetaEnum::fromType<Qt::Key>().valueToKey(event.key());
    const QString keyName = name ? QString::fromLatin1(name) : QStringLiteral("Key_unknown");
    return keyName + QStringLiteral(" (0x") + QString::number(event.key(), 16) + QLatin1Char(')');
}

QString physicalKeyText(const QKeyEvent &event)
{
    return QStringLiteral("scan code 0x") + QString::number(event.nativeScanCode(), 16);
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

BaseScaffold::BaseScaffold(const PageContext &context, const QString &title, QWidget *parent)
    : Page(context, title, parent)
{
    // Keys go to the innermost focused widget first and climb to its parents only when it ignores
    // them; an application filter sees each key before any control of the page can swallow it.
    qApp->installEventFilter(this);
}

BaseScaffold::~BaseScaffold()
{
    qApp->removeEventFilter(this);
}

bool BaseScaffold::isControlCharacter(const QString &text)
{
    if (text.size() != 1)
        return false;
    const char16_t code = text.at(0).unicode();
    return code <= 0x1F || (code >= 0x7F && code <= 0x9F);
}

void BaseScaffold::onCodeScanned(const QString &code)
{
    [[maybe_unused]] auto routing = navigator().push(Routes::checkBarcodeOrQrCodePage, std::optional<QString>(code));
}

bool BaseScaffold::readsKeyAt(QObject *watched) const
{
    if (!isVisible())
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        return watched == focus;
    // Nothing of this page holds the focus: only keys sent to the page itself count.
    return watched == this;
}

bool BaseScaffold::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (readsKeyAt(watched))
            handleKey(*static_cast<QKeyEvent *>(event));
        break;
    case QEvent::ChildRemoved:
        // A dialog's scrim or a banner left the window: the next scan must reach this page.
        if (watched == m_watchedWindow)
            QTimer::singleShot(0, this, &BaseScaffold::reclaimFocus);
        break;
    default:
        break;
    }
    return false;
}

void BaseScaffold::showEvent(QShowEvent *event)
{
    Page::showEvent(event);
    if (!m_focusRequested) {
        m_focusRequested = true;
        setFocus(Qt::OtherFocusReason);
    }
    m_watchedWindow = window();
}

void BaseScaffold::reclaimFocus()
{
    if (!isVisible())
        return;
    if (const OverlayHost *host = window()->findChild<OverlayHost *>(QStringLiteral("overlayHost"),
                                                                     Qt::FindDirectChildrenOnly);
        host && host->openDialogs() > 0)
        return;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !(focus == this || isAncestorOf(focus)))
        setFocus(Qt::OtherFocusReason);
}

void BaseScaffold::handleKey(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress)
        return;
    // Return and Enter are the line end whatever character the platform reports for them ("\r" here).
    const bool lineEndKey = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    const QString c = lineEndKey ? QStringLiteral("\n") : event.text();
    if (c.isEmpty())
        return;
    const bool carriageReturn = lineEndKey || c == QLatin1String("\r");
    const bool swallowedLineFeed = m_afterCarriageReturn && c == QLatin1String("\n") && !lineEndKey;
    m_afterCarriageReturn = false;
    if (swallowedLineFeed)
        return;
    const bool control = isControlCharacter(c);
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    const bool lineFeed = c == QLatin1String("\n");

    if (!(control && shift)) {
        m_keyBuffer += c;
        station().paperTrail().sendInfoMessageToPaperTrail(
            QStringLiteral("Keyboard buffer: ") + m_keyBuffer + QStringLiteral(", character: ") + c
            + QStringLiteral(" logicalKey: ") + logicalKeyText(event) + QStringLiteral(" physicalKey: ")
            + physicalKeyText(event) + QStringLiteral(" enter: ") + boolText(lineFeed) + QStringLiteral(" control: ")
            + boolText(control) + QStringLiteral(", modifiers: ") + boolText(shift));
    }

    const BarcodeScannerSettings &scanner = station().appSettings().barcodeScanner;
    // The scanner's prefix starts a code afresh: whatever was typed before it is dropped.
    if (!scanner.prefix.isEmpty() && m_keyBuffer.contains(scanner.prefix)) {
        m_keyBuffer.clear();
        return;
    }
    const bool complete = (!scanner.postfix.isEmpty() && m_keyBuffer.endsWith(scanner.postfix)) || lineFeed
        || (control && !shift);
    if (!complete || m_keyBuffer.isEmpty())
        return;

    QString code = m_keyBuffer;
    if (!scanner.postfix.isEmpty())
        code.remove(scanner.postfix);
    code.remove(QLatin1Char('\n'));
    m_keyBuffer.clear();
    m_afterCarriageReturn = carriageReturn;

    qCDebug(lcScan) << "code" << code << "completed by" << (carriageReturn ? "carriage return" : "postfix or line end");
    PaperTrailClient &log = station().paperTrail();
    log.sendInfoMessageToPaperTrail(QStringLiteral("Barcode: ") + code + QStringLiteral(", character: ") + c
                                    + QStringLiteral(" control: ") + boolText(control)
                                    + QStringLiteral(", modifiers: ") + boolText(shift));
    log.sendInfoMessageToPaperTrail(QStringLiteral("QR or barcode (laser scanner): ") + code);
    Q_EMIT codeScanned(code);
    onCodeScanned(code);
}
