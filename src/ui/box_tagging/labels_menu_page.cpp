/*
 * Runs the labels menu, whose buttons open a page directly or start a chain of steps. Printing
 * tags goes from a scanned code, or a type picked by hand, to the sheets count, the finished PDF
 * and the printing menu; assigning goes from a scanned sheet to the assign page. Each step starts
 * the next from its callback. The box type travels along as a string, and an empty one means no
 * type.
 */
#include "ui/box_tagging/labels_menu_page.h"

#include "core/base/failure_of.h"
#include "core/box_tagging/tag_sheet_rules.h"
#include "core/data/printing_data.h"
#include "core/network/unauthorised_exception.h"
#include "core/settings/station_preferences.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"

#include <QPushButton>
#include <QVBoxLayout>

LabelsMenuPage::LabelsMenuPage(const PageContext &context, std::shared_ptr<BoxTaggingFlow> flow, QList<Box> &boxTypes,
                               const StationPreferences &preferences, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Labels"), parent)
    , m_flow(std::move(flow))
    , m_boxTypes(boxTypes)
    , m_preferences(preferences)
{
    setObjectName(QStringLiteral("labelsMenuPage"));
    QPushButton *printTags = menuButton(QStringLiteral("Print Box Tags"), "printBoxTagsButton");
    connect(printTags, &QPushButton::clicked, this, [this] { printBoxTags(); });
    QPushButton *printName = menuButton(QStringLiteral("Print Box Name"), "printBoxNameButton");
    connect(printName, &QPushButton::clicked, this, [this] {
        // The list is read at the click, so it holds whatever loadBoxTypes() has brought by then.
        [[maybe_unused]] auto opening = navigator().push(Routes::boxListPage, m_boxTypes);
    });
    QPushButton *createLabel = menuButton(QStringLiteral("Create Label"), "createLabelButton");
    connect(createLabel, &QPushButton::clicked, this, [this] {
        // The same argument type as from the box list page, but empty: the label starts without a
        // box type.
        [[maybe_unused]] auto opening = navigator().push(Routes::labelsCreatorPage, std::optional<QString>());
    });
    // Nothing else leads to the assign page: the sheet to work on is scanned here.
    QPushButton *assign = menuButton(QStringLiteral("Assign Tags"), "assignTagsButton");
    connect(assign, &QPushButton::clicked, this, [this] { assignTags(); });
    contentLayout()->addStretch(1);
    loadBoxTypes();
}

// Also puts the button into the layout and into m_buttons, so the order of the calls is the order
// on the screen and in menuButtons().
QPushButton *LabelsMenuPage::menuButton(const QString &text, const char *objectName)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setMinimumHeight(104);
    button->setFocusPolicy(Qt::NoFocus);
    contentLayout()->addWidget(button);
    m_buttons << button;
    return button;
}

// Writes through the reference into the shared list, and only on success. After a failure the
// types read earlier stay, and the menu goes on with them.
void LabelsMenuPage::loadBoxTypes()
{
    runFlow(
        m_flow->fetchEnabledBoxes(), [this](const QList<Box> &boxes) { m_boxTypes = boxes; },
        [this](const QString &text, const std::exception_ptr &failure) {
            if (isFailureOf<UnauthorisedException>(failure)) {
                [[maybe_unused]] auto warning = Dialogs::showWarningDialog(this, text);
            } else {
                showWarningNotification(this, text);
            }
        },
        m_flow);
}

void LabelsMenuPage::printBoxTags()
{
    // Does nothing while a request is running, which can be the reading of box types started by
    // the constructor.
    if (isLoading())
        return;
    scanThen(
        navigator(), scans(), this, QStringLiteral("Scan Box"),
        [this](const QString &code) {
            runFlow(
                m_flow->resolveBoxType(code, m_boxTypes),
                [this](const QString &boxType) {
                    // A code that names a known type was scanned for that type: straight on to the count.
                    if (boxType.isEmpty())
                        chooseBoxType();
                    else
                        chooseSheetsCount(boxType);
                },
                {}, m_flow);
            // The scan is accepted as soon as the request has started; whether the code names a
            // box type is known only later, in the callback above.
            return ScanAnswer::accepted(QStringLiteral("Box for its box type"));
        },
        // Leaving the scanner without a code is how the operator picks a type instead.
        [this] { chooseBoxType(); });
}

void LabelsMenuPage::chooseBoxType()
{
    // After "Skip" there is no value, and toString() turns that into an empty string, so the
    // sheets are made without a type.
    openOnTop(Routes::chooseBoxTypePage, QVariant::fromValue(m_boxTypes),
              [this](const QVariant &chosen) { chooseSheetsCount(chosen.toString()); });
}

void LabelsMenuPage::chooseSheetsCount(const QString &boxType)
{
    openOnTop(Routes::chooseSheetsCountPage, {}, [this, boxType](const QVariant &count) {
        // "Back" brings no value, which toInt() would turn into 0; testing the type ends the chain
        // there instead.
        if (count.metaType() == QMetaType::fromType<int>())
            printSheets(boxType, count.toInt());
    });
}

void LabelsMenuPage::printSheets(const QString &boxType, int count)
{
    runFlow(
        m_flow->createTagSheetsDocument(boxType, count),
        [this](const OperationOutcome<QByteArray> &pdf) {
            // A request can come back without being done. Then its text is shown, and the record,
            // which holds the PDF only when done, is not touched.
            if (!pdf.isDone()) {
                showTryAgain(pdf.text(), QStringLiteral("Print Box Tags"));
                return;
            }
            // The printer is looked up when the document is ready, so a change made since the menu
            // opened counts.
            const PrintingData job =
                PrintingData::forPrinter(m_preferences.printer(), DataFormat::pdf, pdf.record);
            [[maybe_unused]] auto opening = navigator().push(Routes::printingMenuPage, job);
        },
        {}, m_flow);
}

void LabelsMenuPage::assignTags()
{
    if (isLoading())
        return;
    // Unlike printBoxTags(), no handler is given for leaving the scanner without a code: there is
    // no other way to choose a sheet.
    scanThen(navigator(), scans(), this, QStringLiteral("Scan Tags Sheet"), [this](const QString &code) {
        runFlow(
            m_flow->fetchScannedSheet(code),
            [this](const TagsSheet &sheet) {
                [[maybe_unused]] auto opening = navigator().push(Routes::assignBoxPage, sheet);
            },
            {}, m_flow);
        return ScanAnswer::accepted(QStringLiteral("Tags sheet to assign"));
    });
}
