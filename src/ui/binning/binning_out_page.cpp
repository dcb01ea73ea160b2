#include "ui/binning/binning_out_page.h"

#include "ui/shell/route_names.h"
#include "core/station/station.h"
#include "core/workflow/operation_entity.h"
#include "ui/scan/scanner_request.h"
#include "ui/shell/app_bar.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/button_list.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/status_row.h"

#include <QPointer>
#include <QPushButton>

namespace {

QPushButton *boxRow(const QString &code, const QString &bin, bool scanned)
{
    return scanned ? statusRow({code, bin}, QStringLiteral("scanned"), "good")
                   : statusRow({code, bin}, QStringLiteral("waiting for scan"), "waiting");
}

} // namespace

BinningOutPage::BinningOutPage(const PageContext &context, ShipGroup group, QWidget *parent)
    : BaseScaffold(context, QString(), parent)
    , m_flow(std::make_shared<BinningOutFlow>(context.station.networkClients(), std::move(group)))
    , m_scanButton(new QPushButton)
    , m_rows(new ButtonList)
{
    setObjectName(QStringLiteral("binningOutPage"));
    appBar()->setTitle(m_flow->title());
    m_scanButton->setObjectName(QStringLiteral("scanBoxesButton"));
    m_scanButton->setMinimumHeight(112);
    m_scanButton->setFocusPolicy(Qt::NoFocus);
    connect(m_scanButton, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto scanning = scanLoop(); });
    contentLayout()->addWidget(m_scanButton);
    contentLayout()->addWidget(m_rows, 1);
    showRows();
    runFlow(m_flow->findOtherBoxes(), [this] { showRows(); }, {}, &m_flow->productBoxesApi(), m_flow);
}

void BinningOutPage::showRows()
{
    m_scanButton->setText(m_flow->scanButtonText());
    const ShipGroup &group = m_flow->group();
    QList<QPushButton *> rows;
    for (const ShipGroupItem &item : group.items)
        rows << boxRow(item.referenceId, group.bin, m_flow->isScanned(item.referenceId));
    for (const ProductBox &box : m_flow->otherBoxes()) {
        QPushButton *row = boxRow(box.barcode, box.bin, m_flow->isScanned(box.barcode));
        row->setProperty("otherBox", true);
        rows << row;
    }
    m_rows->setButtons(rows);
}

void BinningOutPage::onCodeScanned(const QString &code)
{
    if (isLoading() || m_flow->allScanned())
        return;
    if (takeScan(code) && m_flow->allScanned())
        finish();
}

bool BinningOutPage::takeScan(const QString &code)
{
    if (m_flow->scan(code) == BinningOutFlow::Scan::alreadyScanned) {
        showInfoNotification(this, QStringLiteral("Box already was scanned"));
        return false;
    }
    showRows();
    return true;
}

QCoro::Task<void> BinningOutPage::scanLoop()
{
    if (isLoading())
        co_return;
    QPointer self(this);
    for (;;) {
        const std::optional<ScannedCode> scanned =
            co_await showScannerPage(navigator(), QStringLiteral("Scan boxes in bin"));
        if (!self || !scanned || scanned->code.isEmpty())
            co_return;
        if (!takeScan(scanned->code))
            co_return;
        if (m_flow->allScanned())
            break;
    }
    finish();
}

void BinningOutPage::finish()
{
    runFlow(
        m_flow->finish(),
        [this](const ShipGroup &group) { replaceBy(Routes::singleOperationPage, OperationEntity(group).toVariant()); },
        {}, &m_flow->shipGroupsApi(), m_flow);
}
