#include "ui/packing/press_sheet_boxing_page.h"

#include "core/data/iso_date_time.h"
#include "core/workflow/product_item_flow.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/button_list.h"
#include "ui/shell/content_button.h"
#include "ui/shell/navigator.h"
#include "ui/shell/preview_image.h"

#include <QPointer>
#include <QPushButton>


namespace {

constexpr int kSheetPreviewHeight = 160;

QString quantityLine(const ProductItem &item)
{
    const QString quantity = QStringLiteral("  QTY: ") + QString::number(item.quantity);
    return item.boxType.isEmpty() ? quantity : QStringLiteral("Box: ") + item.boxType + quantity;
}

} // namespace

PressSheetBoxingPage::PressSheetBoxingPage(const PageContext &context, std::shared_ptr<PressSheetBoxingFlow> flow,
                                           QNetworkAccessManager &previews, int pressSheetId, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Press Sheet ") + QString::number(pressSheetId), parent)
    , m_flow(std::move(flow))
    , m_previews(previews)
    , m_pressSheetId(QString::number(pressSheetId))
    , m_list(new ButtonList)
{
    setObjectName(QStringLiteral("pressSheetBoxingPage"));
    contentLayout()->addWidget(m_list, 1);
    load();
}

void PressSheetBoxingPage::load()
{
    // A sheet not ready for boxing shows what is still missing on top; the list loads underneath.
    // The flow calls back in the middle of its run, when the page may be gone already.
    QPointer self(this);
    const auto boxingNeeded = [self](const PressSheet &sheet) {
        if (self)
            [[maybe_unused]] auto showing = self->navigator().push(Routes::singleOperationPage, OperationEntity(sheet));
    };
    runFlow(m_flow->load(m_pressSheetId, boxingNeeded),
            [this](const PressSheetBoxingFlow::BoxingList &list) { showList(list); }, {}, m_flow);
}

void PressSheetBoxingPage::showList(const PressSheetBoxingFlow::BoxingList &list)
{
    m_entries = list.entries;
    m_boxed = list.boxed;
    QList<QPushButton *> buttons;
    for (const BoxingEntry &entry : std::as_const(m_entries))
        buttons.append(entryButton(entry));
    m_list->setButtons(buttons);
}

QList<QPushButton *> PressSheetBoxingPage::entryButtons() const
{
    return m_list->buttons();
}

QPushButton *PressSheetBoxingPage::entryButton(const BoxingEntry &entry)
{
    const ProductItem &item = entry.item;
    auto *button = new ContentButton;
    button->setObjectName(QStringLiteral("boxingEntry"));
    // The stylesheet paints lots to box green and boxed entries blue-grey.
    button->setProperty("boxed", entry.isBoxed());
    button->setFocusPolicy(Qt::NoFocus);
    auto *preview = new PreviewImage(m_previews, kSheetPreviewHeight);
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->column()->addWidget(preview, 0, Qt::AlignLeft);
    preview->setUrl(item.frontPreview);
    QStringList lines{quantityLine(item)};
    button->addLine(lines.last(), "entryQuantity");
    if (item.isRush) {
        lines << QStringLiteral("RUSH");
        button->addLine(lines.last(), "entryRush");
    }
    lines << expiryLine(item.expiresAt);
    button->addLine(lines.last(), "entryExpiry");
    button->setAccessibleName(lines.join(QLatin1Char('\n')));
    connect(button, &QPushButton::clicked, this, [this, entry] { entryClicked(entry); });
    return button;
}

void PressSheetBoxingPage::entryClicked(const BoxingEntry &entry)
{
    if (isLoading())
        return;
    if (!entry.isBoxed()) {
        // A box or component may be made from the lot: what is left to box changes.
        openOnTop(Routes::packerItemInfoPage, ProductItemFlow::requestText(entry.item, m_pressSheetId),
                  [this](const QVariant &) { load(); });
        return;
    }
    const auto boxed = m_boxed.constFind(entry.boxBarcode);
    if (boxed == m_boxed.constEnd())
        return;
    // What was done there is kept: the next tap opens the box or component as it is now.
    openOnTop(Routes::singleOperationPage, boxed->toVariant(), [this, barcode = entry.boxBarcode](const QVariant &result) {
        if (const std::optional<OperationEntity> entity = OperationEntity::fromVariant(result))
            m_boxed.insert(barcode, *entity);
    });
}
