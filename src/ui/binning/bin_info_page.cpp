/*
 * Shows one bin with its order, expiry, related bins and items, and prints the packing list of its
 * ship group. What is shown of the group comes from m_contents: showContents() draws it once while
 * it is still empty and again when the fetch answers. Printing starts from the group held there
 * and stores the group that comes back, so a retry goes on from the latest state. A finished list
 * leads to the printing menu.
 */
#include "ui/binning/bin_info_page.h"

#include "core/data/iso_date_time.h"
#include "core/data/printing_data.h"
#include "core/printing/label_bytes.h"
#include "core/settings/app_settings.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/route_names.h"
#include "core/settings/station_preferences.h"
#include "ui/shell/button_list.h"
#include "ui/shell/status_row.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const char *itemTone(ShipGroupItemStatus status)
{
    switch (status) {
    case ShipGroupItemStatus::InBox:
        return "good";
    case ShipGroupItemStatus::InBin:
        return "neutral";
    // Every status other than the two above is shown as waiting, so a new status needs a case only
    // if it wants another tone.
    default:
        return "waiting";
    }
}

QLabel *infoLine(const QString &text, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

} // namespace

// The title reads bin.name before `bin` is moved into m_bin, since the base class is initialised
// first; the body must use m_bin.
BinInfoPage::BinInfoPage(const PageContext &context, std::shared_ptr<BinsFlow> flow,
                         const StationPreferences &preferences, Bin bin, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Bin: ") + bin.name, parent)
    , m_flow(std::move(flow))
    , m_preferences(preferences)
    , m_bin(std::move(bin))
    , m_printButton(new QPushButton(QStringLiteral("Print Packing List")))
    , m_expiry(infoLine(QString(), "binExpiry"))
    , m_relatedBins(infoLine(QString(), "relatedBins"))
    , m_items(new ButtonList)
{
    setObjectName(QStringLiteral("binInfoPage"));
    m_printButton->setObjectName(QStringLiteral("printPackingListButton"));
    m_printButton->setMinimumHeight(96);
    m_printButton->setFocusPolicy(Qt::NoFocus);
    connect(m_printButton, &QPushButton::clicked, this, [this] { printPackingList(); });
    contentLayout()->addWidget(m_printButton);
    contentLayout()->addWidget(infoLine(QStringLiteral("Order: ") + QString::number(m_bin.order), "binOrder"));
    contentLayout()->addWidget(m_expiry);
    m_relatedBins->setWordWrap(true);
    contentLayout()->addWidget(m_relatedBins);
    auto *divider = new QFrame;
    divider->setObjectName(QStringLiteral("stepDivider"));
    divider->setFixedHeight(2);
    contentLayout()->addWidget(divider);
    contentLayout()->addWidget(m_items, 1);
    // Puts the button, the lines and the list into a defined state for the time until the fetch
    // answers.
    showContents();
    runFlow(
        m_flow->fetchContents(m_bin),
        [this](const BinsFlow::Contents &contents) {
            m_contents = contents;
            showContents();
        },
        {}, m_flow);
}

QList<QPushButton *> BinInfoPage::itemRows() const
{
    return m_items->buttons();
}

void BinInfoPage::showContents()
{
    const ShipGroup &group = m_contents.group;
    m_printButton->setEnabled(m_contents.printable);
    m_expiry->setText(expiryLine(group.expiresAt));
    // Judged against the clock at each redraw only: a group that expires while the page is open
    // keeps its tone until showContents() runs again.
    m_expiry->setProperty("tone", group.expiresAt < QDateTime::currentDateTime() ? "bad" : "good");
    // The tone picks the colour from the style sheet; a changed property needs a fresh polish.
    m_expiry->style()->unpolish(m_expiry);
    m_expiry->style()->polish(m_expiry);
    m_relatedBins->setText(QStringLiteral("Related bins: ") + m_contents.relatedBins.join(QStringLiteral(", ")));
    // Without related bins the line would be a bare heading, so it is hidden.
    m_relatedBins->setVisible(!m_contents.relatedBins.isEmpty());
    QList<QPushButton *> rows;
    for (const ShipGroupItem &item : group.items)
        rows << statusRow({item.referenceId, QStringLiteral("QTY: ") + QString::number(item.quantity)},
                          enumMemberName(item.status), itemTone(item.status));
    m_items->setButtons(rows);
}

void BinInfoPage::printPackingList()
{
    // A tap while the page is loading is ignored, so a second request does not start beside the
    // first.
    if (isLoading())
        return;
    runFlow(
        m_flow->packingList(m_contents.group),
        [this](const OperationOutcome<BinsFlow::PackingList> &outcome) {
            // The group as ship boxing left it, so the same button only fetches the list again.
            if (outcome.hasNews())
                m_contents.group = outcome.record.group;
            // Tested after the group is stored, because an outcome can bring a changed group and
            // still not be done; the next try must start from that group.
            if (!outcome.isDone()) {
                showTryAgain(outcome.text(), m_printButton->text());
                return;
            }
            // The printer is read from the preferences now, not when the page was made. The
            // barcode in the title comes from m_contents.group, which by this point holds any
            // group the outcome brought.
            const PrintingData job = PrintingData::forPrinter(m_preferences.printer(), DataFormat::zpl,
                                                              labelBytes(outcome.record.fetched),
                                                              QStringLiteral("Packing list ") + m_contents.group.barcode);
            replaceBy(Routes::printingMenuPage, QVariant::fromValue(job));
        },
        {}, m_flow);
}
