/*
 * Holds the look of the whole application as one stylesheet string and puts it in force.
 * applyStationStyle sets that string on the application and installs one event filter there, which
 * then meets combo boxes as they are polished and swaps in the delegate that the item height rules
 * depend on. The only state is a static pointer to that filter, which follows the application's
 * lifetime. Apply the style before the first widgets are shown, because a combo box polished
 * earlier keeps the delegate it had. Widgets find their rules through object names and dynamic
 * properties, so those strings must agree on both sides.
 */
#include "ui/shell/app_style.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QStyledItemDelegate>

namespace {

/// Gives each combo box a styled delegate as it is first polished.
class TouchRows : public QObject
{
public:
    using QObject::QObject;

protected:
    // Installed on the application itself, this sees events bound for widgets of any page or
    // dialog, so no page has to prepare its own combo boxes. It also runs for a great many events
    // that have nothing to do with them, so keep the path to the final return short.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends Polish once a widget is fully constructed and before it is first shown. That is
        // late enough for the cast below to see the real class, and early enough that the list has
        // not yet been opened with its old rows.
        if (event->type() == QEvent::Polish) {
            // An application filter is handed plain QObjects of many kinds; the cast gives null
            // for those that are not combo boxes, and they pass through untouched.
            auto *combo = qobject_cast<QComboBox *>(watched);
            // A combo box starts with a delegate that is not a QStyledItemDelegate, so the cast
            // fails and it gets a new one. If a page has already set a QStyledItemDelegate or a
            // subclass of it, the cast succeeds and that delegate stays, along with its custom
            // drawing. The same test makes a second Polish harmless. The combo box is the parent
            // of the new delegate, so the two are deleted together.
            if (combo && !qobject_cast<QStyledItemDelegate *>(combo->itemDelegate()))
                combo->setItemDelegate(new QStyledItemDelegate(combo));
        }
        // The filter only looks on. Returning true would stop the event here, and since it is
        // installed on the application, that would cut widgets off from their paint, key and mouse
        // events too.
        return false;
    }
};

} // namespace

// May be called more than once: the stylesheet is set again each time, while the event filter is
// created only when none is alive. A combo box polished before the first call gets its colours and
// fonts from the stylesheet but not the delegate, because Polish is not sent to it again when the
// stylesheet changes.
void applyStationStyle(QApplication &app)
{
    // Set on the application and not on a window, so dialogs and other top-level widgets, such as
    // a file dialog, follow the same rules.
    app.setStyleSheet(appStyleSheet());
    // The application owns the filter and deletes it as its child. QPointer turns null at that
    // moment, where a plain static pointer would dangle, so a later QApplication in the same
    // process gets a filter of its own.
    static QPointer<TouchRows> touchRows;
    // Without this test a second call would add a second filter, and both would then run for every
    // event.
    if (!touchRows) {
        touchRows = new TouchRows(&app);
        app.installEventFilter(touchRows);
    }
}

// Rules reach widgets in three ways: by class, by object name after #, and by dynamic property in
// brackets. AppBar, for instance, takes the tones "good", "bad" and "", and the first two have a
// matching [tone=...] rule here, while "" falls back to the plain blue #appBar rule. Boolean
// properties are compared as the texts "true" and "false". Qt does not re-evaluate property
// selectors by itself when a property changes, so a widget that is already polished must be
// unpolished and polished again. The blue, orange, red and green of AppColors are repeated here as
// literals; change both together.
QString appStyleSheet()
{
    // The more specific selector wins, and between equals the later one. A kindBox list has 64px
    // rows although combo boxes in general ask for 76px, because its rule also names the object.
    // For a boxed boxingEntry held down, [boxed="true"] and :pressed weigh the same, so the later
    // :pressed would turn it dark green; the combined rule gives it #455A64 instead. Properties a
    // rule leaves out still come from the broader ones: journalButton sets no min-height, so it
    // keeps 64px, and with 4px padding and a 2px border on both sides it stands at least 76px
    // tall.
    return QStringLiteral(R"(
QWidget { font-size: 20pt; }
QWidget#appBar { background: #1565C0; }
QWidget#appBar[tone="good"] { background: #2E7D32; }
QWidget#appBar[tone="bad"] { background: #C62828; }
QLabel#appBarTitle { color: white; font-size: 26pt; font-weight: bold; }
QPushButton#journalButton { background: #0D47A1; border: 2px solid white; font-size: 18pt; padding: 4px 14px; }
QPushButton#journalButton:pressed { background: #002171; }
QPushButton {
    min-height: 64px; padding: 6px 20px; border-radius: 8px;
    background: #1565C0; color: white; font-size: 20pt;
}
QPushButton:disabled { background: #9E9E9E; color: #EEEEEE; }
QPushButton:pressed { background: #0D47A1; }
QPushButton#okButton { background: #E67E22; }
QPushButton#cancelButton { background: #757575; }
QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox { min-height: 56px; font-size: 20pt; padding: 2px 8px; }
QComboBox QAbstractItemView::item, QFileDialog QAbstractItemView::item { min-height: 76px; }
QCheckBox { min-height: 48px; }
QCheckBox::indicator { width: 40px; height: 40px; }
QLabel#notFound { font-size: 28pt; }
QLineEdit#labelText { font-size: 28pt; min-height: 80px; }
QLineEdit#labelText[readOnly="true"] { background: #E0E0E0; }
QFrame#banner { border-radius: 8px; }
QFrame#banner[warning="true"] { background: #C62828; }
QFrame#banner[warning="false"] { background: #2E7D32; }
QFrame#banner QLabel { color: white; font-size: 20pt; }
QWidget#dialogScrim { background: rgba(0, 0, 0, 110); }
QFrame#warningDialog { background: #E67E22; border-radius: 12px; }
QFrame#infoDialog { background: white; border-radius: 12px; }
QLabel#dialogTitle { color: #212121; background: transparent; font-size: 28pt; font-weight: bold; }
QLabel#dialogMessage { color: #212121; background: transparent; font-size: 20pt; }
QPushButton#workflowStep { background: #FAFAFA; border: 2px solid #B0BEC5; border-radius: 10px; padding: 0; min-height: 108px; }
QPushButton#workflowStep:pressed { background: #BBDEFB; }
QPushButton#workflowStep:disabled { background: #ECEFF1; border-color: #CFD8DC; }
QLabel#stepTitle { color: #212121; font-size: 24pt; font-weight: bold; }
QLabel#stepTitle:disabled { color: #90A4AE; }
QLabel#stepStatus { color: white; font-size: 18pt; font-weight: bold; border-radius: 6px; padding: 2px 14px; background: #757575; }
QLabel#stepStatus[status="needs"] { background: #C62828; }
QLabel#stepStatus[status="is_ready_for"] { background: #2E7D32; }
QLabel#stepStatus[status="in_progress"] { background: #FBC02D; color: #212121; }
QLabel#stepStatus[status="suspended"] { background: #1565C0; }
QLabel#stepStatus[status="halted"] { background: #EF6C00; }
QFrame#stepDivider { background: #CFD8DC; border: none; }
QPushButton#boxingEntry { background: #2E7D32; border-radius: 10px; padding: 0; }
QPushButton#boxingEntry[boxed="true"] { background: #607D8B; }
QPushButton#boxingEntry:pressed { background: #1B5E20; }
QPushButton#boxingEntry[boxed="true"]:pressed { background: #455A64; }
QPushButton#boxingEntry QLabel { color: white; font-size: 22pt; font-weight: bold; }
QPushButton#candidateButton QLabel { color: white; }
QPushButton#candidateButton QLabel#candidateTitle { font-size: 24pt; font-weight: bold; }
QScrollArea#buttonList QScrollBar:vertical { width: 28px; }
QPushButton#phantomBoxEntry { background: #FAFAFA; border: 2px solid #B0BEC5; border-radius: 10px; padding: 0; }
QPushButton#phantomBoxEntry:pressed { background: #BBDEFB; }
QLabel#boxBarcode, QLabel#boxTypeAndQuantity, QLabel#boxExpiry { color: #212121; font-size: 22pt; }
QLabel#boxBarcode { font-weight: bold; }
QFrame#tableCard { border-radius: 12px; background: #2E7D32; }
QFrame#tableCard[tone="rush"] { background: #EF6C00; }
QFrame#tableCard[tone="expired"] { background: #D84315; }
QFrame#tableCard QLabel { color: white; font-size: 22pt; font-weight: bold; }
QPushButton#tableLot { background: #FAFAFA; border-radius: 10px; padding: 0; }
QPushButton#tableLot QLabel { color: #212121; }
QPushButton#tableLot QLabel#lotStatus { color: #C62828; }
QPushButton#tableButton { font-size: 28pt; }
QPushButton#phantomBoxButton { background: #37474F; }
QPushButton#productButton, QPushButton#orderItemButton { background: #FAFAFA; border: 2px solid #B0BEC5; border-radius: 10px; padding: 0; }
QPushButton#productButton:pressed, QPushButton#orderItemButton:pressed { background: #BBDEFB; }
QLabel#productName, QLabel#orderItemNumber, QLabel#orderItemQuantity { color: #212121; font-size: 22pt; }
QLabel#productName { font-weight: bold; }
QLabel#productTotal { color: #EF6C00; font-size: 20pt; font-weight: bold; }
QLabel#orderItemExpiry { color: #2E7D32; font-size: 20pt; }
QLabel#orderItemExpiry[expired="true"] { color: #C62828; }
QLabel#expiryLine { color: #2E7D32; }
QLabel#expiryLine[expired="true"] { color: #C62828; }
QScrollArea#workflowList QScrollBar:vertical { width: 28px; }
QPushButton#qcButton { background: #FFB300; color: #212121; }
QPushButton#qcButton:disabled { background: #9E9E9E; color: #EEEEEE; }
QAbstractButton#appsPrinterQr QLabel#printerQrCaption { font-size: 14pt; }
QLabel#appBarText, QLabel#signedInAs { color: white; font-size: 16pt; }
QPushButton#cannotScanLink { background: transparent; color: #1565C0; text-decoration: underline; }
QFrame#appTile, QFrame#utilityTile { background: #9E9E9E; border-radius: 12px; }
QFrame#appTile[installed="true"], QFrame#utilityTile[installed="true"] { background: #2E7D32; }
QFrame#appTile QLabel { color: white; font-size: 20pt; font-weight: bold; }
QFrame#appTile QLabel#appDate { font-size: 14pt; font-weight: normal; }
QFrame#utilityTile { border: 2px solid white; }
QFrame#utilityTile QLabel { color: white; font-size: 13pt; font-weight: bold; }
QFrame#appTile QPushButton { font-size: 18pt; padding: 4px 8px; }
QFrame#appTile QPushButton#settingsButton { background: #37474F; }
QFrame#appTile QPushButton#settingsButton:disabled { background: #78909C; color: #CFD8DC; }
QPushButton#binningMenuButton { min-height: 112px; font-size: 24pt; }
QPushButton#listRow { background: #FAFAFA; border: 2px solid #B0BEC5; border-radius: 10px; padding: 8px 16px; }
QPushButton#listRow:pressed { background: #BBDEFB; }
QPushButton#listRow QLabel { color: #212121; font-size: 22pt; }
QLabel[tone="good"], QPushButton#listRow QLabel[tone="good"] { color: #2E7D32; }
QLabel[tone="bad"], QPushButton#listRow QLabel[tone="bad"] { color: #C62828; }
QPushButton#listRow QLabel#statusBadge { color: white; font-size: 18pt; font-weight: bold; border-radius: 6px; padding: 2px 14px; background: #757575; }
QPushButton#listRow QLabel#statusBadge[tone="good"] { background: #2E7D32; }
QPushButton#listRow QLabel#statusBadge[tone="waiting"] { background: #FBC02D; color: #212121; }
QPushButton[journalTab="true"] { background: #ECEFF1; color: #212121; border: 2px solid #B0BEC5; font-size: 22pt; }
QPushButton[journalTab="true"]:checked { background: #1565C0; color: white; border-color: #1565C0; }
QPushButton#tonesSwitch { background: #757575; }
QPushButton#tonesSwitch:checked { background: #2E7D32; }
QLabel#volumeValue { font-size: 22pt; font-weight: bold; }
QLabel#volumeValue:disabled { color: #9E9E9E; }
QLabel#journalEmpty { color: #607D8B; font-size: 24pt; }
QPushButton#listRow QLabel#journalTime { color: #455A64; }
QPushButton#listRow QLabel#journalBadge { color: white; background: #546E7A; border-radius: 6px; padding: 2px 12px; font-size: 16pt; }
QPushButton#listRow QLabel#journalMain { font-weight: bold; }
QPushButton#listRow QLabel#journalOutcome { color: #455A64; font-size: 20pt; }
QPushButton#listRow QLabel#journalOutcome[tone="good"] { color: #2E7D32; }
QPushButton#listRow QLabel#journalOutcome[tone="bad"] { color: #C62828; font-weight: bold; }
QLabel#binInstruction { font-size: 32pt; font-weight: bold; }
QFrame#searchField { background: white; border-radius: 8px; }
QFrame#searchField QLineEdit { border: none; }
QToolButton#searchCancel { border: none; background: transparent; }
QFrame#itemRow { background: #FAFAFA; border: 2px solid #B0BEC5; border-radius: 10px; }
QFrame#itemRow QLabel { color: #212121; }
QPushButton#separateShipBoxButton { background: #C62828; }
QPushButton#tagCell { font-size: 18pt; padding: 4px 8px; }
QPushButton#tagCell[state="bound"] { background: #9E9E9E; }
QPushButton#tagCell[state="selected"] { background: #2E7D32; }
QPushButton#tagCell[state="free"] { background: #1565C0; }
QPushButton#tagCell[chosen="true"] { border: 8px solid #FFB300; }
QLabel#tagInfo { font-size: 28pt; }
QLabel#noBoxTypes { color: #C62828; font-size: 22pt; font-weight: bold; }
QPushButton#uvSheet { background: #C62828; border-radius: 10px; padding: 0; }
QPushButton#uvSheet[downloaded="true"] { background: #2E7D32; }
QPushButton#uvSheet QLabel { color: white; font-size: 22pt; }
QPushButton#uvSheet QLabel#uvSheetId { font-weight: bold; }
QLabel#uvFolderLabel { font-size: 22pt; }
QScrollArea#statusScroll QScrollBar:vertical { width: 28px; }
QLabel#statusSection { color: #1565C0; font-size: 24pt; font-weight: bold; padding-top: 8px; }
QFrame#statusRow { background: #FAFAFA; border: 2px solid #B0BEC5; border-radius: 10px; }
QFrame#statusRow QLabel { color: #212121; font-size: 18pt; }
QFrame#statusRow QLabel#statusTitle { font-size: 22pt; font-weight: bold; }
QFrame#statusRow QLabel#factKey { font-weight: bold; }
QFrame#statusRow QLabel#statusError { color: #C62828; }
QFrame#statusRow QLabel#statusBadge { color: white; font-size: 20pt; font-weight: bold; border-radius: 6px; padding: 6px 10px; background: #757575; }
QFrame#statusRow QLabel#statusBadge[tone="good"] { background: #2E7D32; }
QFrame#statusRow QLabel#statusBadge[tone="bad"] { background: #C62828; }
QFrame#statusRow QLabel#statusBadge[tone="waiting"] { background: #FBC02D; color: #212121; }
QLabel#statusSummary { color: #212121; font-size: 24pt; font-weight: bold; padding: 0 8px; }
QLabel#statusSummary[tone="good"] { color: #2E7D32; }
QLabel#statusSummary[tone="bad"] { color: #C62828; }
QPushButton#problemLink { background: #C62828; }
QPushButton#problemLink:pressed { background: #8E0000; }
QLabel#checkingLabel { color: #212121; background: #FBC02D; font-size: 20pt; font-weight: bold; border-radius: 6px; padding: 6px 12px; }
QPushButton#stationStatusButton { background: #37474F; min-height: 72px; }
QPushButton#checkNowButton { background: #0D47A1; border: 2px solid white; }
QPushButton#checkNowButton:disabled { background: #5C7FB8; color: #E3F2FD; border-color: #BBDEFB; }
QTreeView#jsonTree { font-size: 20pt; }
QTreeView#jsonTree QScrollBar:vertical { width: 28px; }
QTreeView#jsonTree::item { min-height: 64px; }
QTreeView#jsonTree QLineEdit { font-size: 20pt; }
QLabel#jsonProblem { color: #C62828; font-size: 22pt; }
QLabel#jsonProblem[tone="good"] { color: #2E7D32; }
QPlainTextEdit#jsonText { font-family: "Liberation Mono"; font-size: 18pt; }
QPlainTextEdit#jsonText QScrollBar:vertical { width: 28px; }
QComboBox#kindBox { min-height: 64px; min-width: 170px; font-size: 20pt; }
QComboBox#kindBox QAbstractItemView::item { min-height: 64px; }
QWidget#jsonEditorPage QPushButton#removeButton { background: #C62828; }
QWidget#jsonEditorPage QPushButton#removeButton:disabled { background: #9E9E9E; }
QComboBox#machineBox { min-height: 64px; font-size: 22pt; }
QGroupBox#frontEndGroup { font-size: 22pt; font-weight: bold; border: 2px solid #B0BEC5; border-radius: 10px; margin-top: 24px; padding: 16px; }
QGroupBox#frontEndGroup::title { subcontrol-origin: margin; left: 16px; padding: 0 8px; }
QGroupBox#frontEndGroup QLabel { font-size: 18pt; font-weight: normal; }
QGroupBox#frontEndGroup QLineEdit { font-size: 20pt; font-weight: normal; min-height: 56px; }
)");
}
