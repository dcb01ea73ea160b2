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
    const bool lineEndKey = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    const ScannerKeyBuffer::Step step =
        m_keyBuffer.feed(event.text(), lineEndKey, shift, station().appSettings().barcodeScanner);
    PaperTrailClient &log = station().paperTrail();
    if (step.appended)
        log.sendInfoMessageToPaperTrail(
            QStringLiteral("Keyboard buffer: ") + step.buffer + QStringLiteral(", character: ") + step.character
            + QStringLiteral(" logicalKey: ") + logicalKeyText(event) + QStringLiteral(" physicalKey: ")
            + physicalKeyText(event) + QStringLiteral(" enter: ") + boolText(step.lineFeed)
            + QStringLiteral(" control: ") + boolText(step.control) + QStringLiteral(", modifiers: ") + boolText(shift));
    if (!step.code)
        return;

    const QString &code = *step.code;
    qCDebug(lcScan) << "code" << code << "completed by"
                    << (step.carriageReturn ? "carriage return" : "postfix or line end");
    log.sendInfoMessageToPaperTrail(QStringLiteral("Barcode: ") + code + QStringLiteral(", character: ")
                                    + step.character + QStringLiteral(" control: ") + boolText(step.control)
                                    + QStringLiteral(", modifiers: ") + boolText(shift));
    log.sendInfoMessageToPaperTrail(QStringLiteral("QR or barcode (laser scanner): ") + code);
    Q_EMIT codeScanned(code);
    onCodeScanned(code);
}
