#pragma once

#include "core/workflow/scan_router.h"
#include "ui/shell/page.h"

#include <QList>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QLineEdit;

/// The page frame that turns a keyboard-wedge scanner's key strokes into scanned codes. It reads
/// every key-down that reaches the page (or a control inside it) while the page has the keyboard
/// focus, and takes the focus back when a dialog or banner over it goes away. The window's key
/// stream (`ScanRouter::keys`) tells a scan from a person's typing into an input field: a
/// scan typed into a field is taken back out of it and its line end kept from the field; typing
/// stays in the field, and its line end is the field's (`onFieldSubmitted`). A completed code goes
/// to the window's `ScanRouter`, which offers it to the page in front (`takeScan`) first.
class BaseScaffold : public Page, public ScanTaker
{
    Q_OBJECT
public:
    BaseScaffold(const PageContext &context, const QString &title, QWidget *parent = nullptr);
    ~BaseScaffold() override;

    /// Characters typed since the last completed code.
    QString keyBuffer() const;

    /// The scanner rules for one key event (key-ups and keys without a character change nothing).
    /// True when the key ends a scan typed into a field: the field must not get it.
    bool handleKey(const QKeyEvent &event);

Q_SIGNALS:
    /// Once per completed code, before it goes to the scan router.
    void codeScanned(const QString &code);

public:
    /// Whether the page uses a scan for its own work while it is in front: not by default (the
    /// scan is looked up and opens the page of what it found).
    ScanAnswer takeScan(const ScanTicket &scan) override;

protected:
    /// What the page does when a person ends typing into one of its input fields with Return or
    /// Enter, after the field has taken the key: nothing unless the page says so.
    virtual void onFieldSubmitted(QWidget *field);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    /// Whether this delivery of a key event is the one the frame reads (each event is read once,
    /// at the first widget of the page that receives it).
    bool readsKeyAt(QObject *watched) const;
    static bool insideAPage(const QWidget *widget);
    bool dialogOpen() const;
    void reclaimFocus();

    /// What the focused field held before each stretch of the current run of keys (by the number of
    /// the stretch's first key): a scan leaves the field as it was before the scan's first key.
    struct FieldBefore {
        qint64 keyNumber = 0;
        QPointer<QLineEdit> editor;
        QString text;
        int cursor = 0;
    };
    QList<FieldBefore> m_fieldBefore;
    bool m_focusRequested = false;
    QWidget *m_watchedWindow = nullptr;
};
