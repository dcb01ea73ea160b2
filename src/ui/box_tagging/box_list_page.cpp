/*
 * Builds a page with one button per box type; a click pushes the labels creator with that type's
 * name. The boxes are read only while the constructor runs, and the buttons carry what they need
 * from then on.
 */
#include "ui/box_tagging/box_list_page.h"

#include "ui/shell/button_list.h"
#include "ui/shell/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BoxListPage::BoxListPage(const PageContext &context, const QList<Box> &boxes, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Press Box to Print Label"), parent)
    , m_list(new ButtonList)
{
    setObjectName(QStringLiteral("boxListPage"));
    if (boxes.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No box types available"));
        none->setObjectName(QStringLiteral("noBoxTypes"));
        none->setAlignment(Qt::AlignCenter);
        contentLayout()->addWidget(none);
    }
    QList<QPushButton *> buttons;
    for (const Box &box : boxes) {
        auto *button = new QPushButton(box.type);
        button->setObjectName(QStringLiteral("boxTypeButton"));
        button->setMinimumHeight(96);
        button->setFocusPolicy(Qt::NoFocus);
        // The name is captured by copy: the box reference ends with the loop, while the click
        // comes later.
        connect(button, &QPushButton::clicked, this, [this, type = box.type] {
            [[maybe_unused]] auto opening = navigator().push(Routes::labelsCreatorPage, std::optional<QString>(type));
        });
        buttons << button;
    }
    // With no boxes this hands over an empty list, below the notice.
    m_list->setButtons(buttons);
    contentLayout()->addWidget(m_list, 1);
}

QList<QPushButton *> BoxListPage::boxButtons() const
{
    return m_list->buttons();
}
