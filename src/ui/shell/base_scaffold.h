#pragma once

#include "core/station/scanner_key_buffer.h"
#include "ui/shell/page.h"

#include <QString>

class QKeyEvent;

/// The page frame that turns a keyboard-wedge scanner's key strokes into scanned codes. It reads
/// every key-down that reaches the page (or a control inside it) while the page has the keyboard
/// focus, never consumes one, and takes the focus back when a dialog or banner over it goes away.
/// Unless a page reads codes for itself, a scanned code opens the scan-and-route page over it.
class BaseScaffold : public Page
{
    Q_OBJECT
public:
    BaseScaffold(const PageContext &context, const QString &title, QWidget *parent = nullptr);
    ~BaseScaffold() override;

    /// Characters typed since the last completed code.
    QString keyBuffer() const { return m_keyBuffer.text(); }

    /// The scanner rules for one key event (key-ups and keys without a character change nothing).
    void handleKey(const QKeyEvent &event);

Q_SIGNALS:
    /// Once per completed code, before `onCodeScanned`.
    void codeScanned(const QString &code);

protected:
    /// What the page does with a completed code: opens the scan-and-route page with it on top.
    virtual void onCodeScanned(const QString &code);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    /// Whether this delivery of a key event is the one the frame reads (each event is read once,
    /// at the first widget of the page that receives it).
    bool readsKeyAt(QObject *watched) const;
    void reclaimFocus();

    ScannerKeyBuffer m_keyBuffer;
    bool m_focusRequested = false;
    QWidget *m_watchedWindow = nullptr;
};
