/*
 * Lists the given bins as buttons that open the bin's page, and prints one set of labels for the
 * whole list. Printing asks the flow for a PDF, wraps it in a job for the station's printer and
 * pushes the printing menu, which takes over from there.
 */
#include "ui/binning/bins_list_page.h"

#include "core/data/printing_data.h"
#include "core/settings/app_settings.h"
#include "ui/shell/route_names.h"
#include "core/settings/station_preferences.h"
#include "ui/shell/button_list.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"

#include <QPushButton>

BinsListPage::BinsListPage(const PageContext &context, std::shared_ptr<BinsFlow> flow,
                           const StationPreferences &preferences, QList<Bin> bins, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Bins"), parent)
    , m_flow(std::move(flow))
    , m_preferences(preferences)
    , m_bins(std::move(bins))
    , m_printButton(new QPushButton)
    , m_list(new ButtonList)
{
    setObjectName(QStringLiteral("binsListPage"));
    m_printButton->setObjectName(QStringLiteral("printBinLabelsButton"));
    // The first bin stands for the whole list, so the bins are expected to be of one aisle. An
    // empty list leaves the name out.
    m_printButton->setText(QStringLiteral("Print labels for ") + (m_bins.isEmpty() ? QString() : m_bins.first().aisle));
    m_printButton->setMinimumHeight(96);
    m_printButton->setFocusPolicy(Qt::NoFocus);
    connect(m_printButton, &QPushButton::clicked, this, [this] { printLabels(); });
    contentLayout()->addWidget(m_printButton);
    contentLayout()->addWidget(m_list, 1);

    QList<QPushButton *> buttons;
    for (const Bin &bin : std::as_const(m_bins)) {
        auto *button = new QPushButton(bin.name);
        button->setObjectName(QStringLiteral("binButton"));
        button->setFocusPolicy(Qt::NoFocus);
        // The bin is copied into the handler, which thus does not depend on the loop variable.
        connect(button, &QPushButton::clicked, this, [this, bin] {
            [[maybe_unused]] auto opening = navigator().push(Routes::binInfoPage, bin);
        });
        buttons << button;
    }
    m_list->setButtons(buttons);
}

QList<QPushButton *> BinsListPage::binButtons() const
{
    return m_list->buttons();
}

void BinsListPage::printLabels()
{
    if (isLoading())
        return;
    // The labels cover the list as it was handed to the page. The printer is read only when the
    // PDF arrives, so the job uses the setting of that moment. A failure shows its text and leaves
    // the page open.
    runFlow(
        m_flow->labelsPdf(m_bins),
        [this](const QByteArray &pdf) {
            const PrintingData job = PrintingData::forPrinter(m_preferences.printer(), DataFormat::pdf, pdf);
            [[maybe_unused]] auto opening = navigator().push(Routes::printingMenuPage, job);
        },
        [this](const QString &text, const std::exception_ptr &) { showInfoNotification(this, text); });
}
