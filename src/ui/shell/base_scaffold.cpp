#include "ui/shell/base_scaffold.h"

#include "core/platform/log_categories.h"
#include "ui/shell/overlay_host.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMetaEnum>
#include <QTimer>

#include <algorithm>
#include <chrono>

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

/// The text editor of an input field that has the focus (a line edit, or the one inside a spin box
/// or an editable combo box); null when the focus is on anything else.
QLineEdit *editorOf(QWidget *focus)
{
    if (!focus)
        return nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
        return edit;
    const auto *combo = qobject_cast<QComboBox *>(focus);
    if (qobject_cast<QAbstractSpinBox *>(focus) || (combo && combo->isEditable()))
        return focus->findChild<QLineEdit *>();
    return nullptr;
}

/// When a key went down: the window system's time when it gives one, else now; both only go forward.
qint64 keyTime(const QKeyEvent &event)
{
    if (event.timestamp() != 0)
        return qint64(event.timestamp());
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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

QString BaseScaffold::keyBuffer() const
{
    return scans().keys().text();
}

ScanAnswer BaseScaffold::takeScan(const ScanTicket &)
{
    return ScanAnswer::notMine();
}

void BaseScaffold::onFieldSubmitted(QWidget *)
{
}

bool BaseScaffold::readsKeyAt(QObject *watched) const
{
    if (!isVisible())
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        return watched == focus;
    // The focus left every page for the window itself (a focused page went away): a scanner's keys
    // go there, and they are the page in front's. Keys for an open dialog are the dialog's.
    if (focus && focus->window() == window() && !insideAPage(focus) && !dialogOpen())
        return watched == focus;
    // Nothing of this page holds the focus: only keys sent to the page itself count.
    return watched == this;
}

bool BaseScaffold::insideAPage(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const Page *>(widget))
            return true;
    }
    return false;
}

bool BaseScaffold::dialogOpen() const
{
    const OverlayHost *host = window()->findChild<OverlayHost *>(QStringLiteral("overlayHost"), Qt::FindDirectChildrenOnly);
    return host && host->openDialogs() > 0;
}

bool BaseScaffold::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (readsKeyAt(watched) && handleKey(*static_cast<QKeyEvent *>(event)))
            return true;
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
    // What was typed on another page is not this page's code.
    scans().keys().discardText();
    if (!m_focusRequested) {
        m_focusRequested = true;
        setFocus(Qt::OtherFocusReason);
    } else {
        // Back in front after the page above it closed: the scanner's keys must reach this page.
        QTimer::singleShot(0, this, &BaseScaffold::reclaimFocus);
    }
    m_watchedWindow = window();
}

void BaseScaffold::reclaimFocus()
{
    if (!isVisible() || dialogOpen())
        return;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !(focus == this || isAncestorOf(focus)))
        setFocus(Qt::OtherFocusReason);
}

bool BaseScaffold::handleKey(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    QWidget *focus = QApplication::focusWidget();
    QLineEdit *editor = focus && (focus == this || isAncestorOf(focus)) ? editorOf(focus) : nullptr;
    ScannerKeyBuffer::Key key;
    key.text = event.text();
    key.lineEndKey = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    key.shift = event.modifiers().testFlag(Qt::ShiftModifier);
    key.control = event.modifiers().testFlag(Qt::ControlModifier);
    key.alt = event.modifiers().testFlag(Qt::AltModifier);
    key.autoRepeat = event.isAutoRepeat();
    key.atMs = keyTime(event);
    key.intoField = editor != nullptr;
    const ScannerKeyBuffer::Step step = scans().feedKey(key);
    if (step.startsRun)
        m_fieldBefore.clear();
    if (step.startsRun || step.startsStretch)
        m_fieldBefore.append(FieldBefore{step.keyNumber, editor, editor ? editor->text() : QString(),
                                         editor ? editor->cursorPosition() : 0});

    if (step.appended)
        scans().logKeys(
            QStringLiteral("Keyboard buffer: ") + step.buffer + QStringLiteral(", character: ") + step.character
            + QStringLiteral(" logicalKey: ") + logicalKeyText(event) + QStringLiteral(" physicalKey: ")
            + physicalKeyText(event) + QStringLiteral(" enter: ") + boolText(step.lineFeed)
            + QStringLiteral(" control: ") + boolText(step.control) + QStringLiteral(", modifiers: ")
            + boolText(key.shift));
    if (step.fieldLineEnd) {
        // After the field has taken its Return (a spin box reads its text then).
        QTimer::singleShot(0, this, [this, field = QPointer<QWidget>(focus)] {
            if (field)
                onFieldSubmitted(field);
        });
        return false;
    }
    // The Tab that ends a scan must not move the focus on.
    const bool keepKey = step.endsScan && (editor || step.tab);
    if (!step.code)
        return keepKey;

    // A scan that went into a field leaves the field as it was before the scan's first key.
    const auto before = std::find_if(m_fieldBefore.crbegin(), m_fieldBefore.crend(), [&](const FieldBefore &held) {
        return held.keyNumber <= step.codeFromKey;
    });
    if (editor && before != m_fieldBefore.crend() && before->editor == editor) {
        editor->setText(before->text);
        editor->setCursorPosition(before->cursor);
    }
    m_fieldBefore.clear();
    const QString &code = *step.code;
    qCDebug(lcScan) << "code" << code << "completed by"
                    << (step.carriageReturn ? "carriage return" : "postfix or line end");
    Q_EMIT codeScanned(code);
    // Logged, recorded and offered to the page in front (this one), else looked up: the router's.
    scans().scan(code, ScanJournalEntry::Source::Scanner);
    return keepKey;
}
