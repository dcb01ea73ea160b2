/*
 * Fetches the aisles once, when the page is made, and gives each aisle a button that hands its
 * bins on to the bins list page.
 */
#include "ui/binning/aisle_list_page.h"

#include "ui/shell/route_names.h"
#include "ui/shell/button_list.h"
#include "ui/shell/navigator.h"

#include <QPushButton>

AisleListPage::AisleListPage(const PageContext &context, std::shared_ptr<BinsFlow> flow, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Aisle"), parent)
    , m_flow(std::move(flow))
    , m_list(new ButtonList)
{
    setObjectName(QStringLiteral("aisleListPage"));
    contentLayout()->addWidget(m_list, 1);
    // The parameter was moved from in the initialiser list, so the flow is reached through m_flow
    // from here on.
    runFlow(
        m_flow->fetchAisles(),
        [this](const BinsFlow::Aisles &aisles) {
            m_aisles = aisles;
            QList<QPushButton *> buttons;
            for (const QString &aisle : aisles.names) {
                auto *button = new QPushButton(aisle);
                button->setObjectName(QStringLiteral("aisleButton"));
                button->setFocusPolicy(Qt::NoFocus);
                // The handler captures this list, so a tap opens the next page without another
                // fetch and without looking into m_aisles.
                const QList<Bin> bins = aisles.bins.value(aisle);
                connect(button, &QPushButton::clicked, this, [this, bins] {
                    [[maybe_unused]] auto opening = navigator().push(Routes::binsListPage, bins);
                });
                buttons << button;
            }
            m_list->setButtons(buttons);
        },
        {}, m_flow);
}

QList<QPushButton *> AisleListPage::aisleButtons() const
{
    return m_list->buttons();
}
