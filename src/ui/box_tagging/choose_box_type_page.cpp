/*
 * Lets the operator pick a box type from a drop-down and leaves with it, or with no value after a
 * skip. Each change of the drop-down goes through choose(), which keeps the stored type and the
 * button's caption in step. The choose button then leaves with the stored type, not with the
 * drop-down's text.
 */
#include "ui/box_tagging/choose_box_type_page.h"

#include "core/box_tagging/tag_sheet_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ChooseBoxTypePage::ChooseBoxTypePage(const PageContext &context, const QList<Box> &boxes, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("CHOOSE BOX"), parent)
    // The page's own even when no layout takes it (no box types): it goes with the page.
    , m_typeBox(new QComboBox(this))
    , m_chooseButton(new QPushButton)
    , m_skipButton(new QPushButton(QStringLiteral("Skip")))
{
    setObjectName(QStringLiteral("chooseBoxTypePage"));
    m_typeBox->setObjectName(QStringLiteral("boxTypeChoice"));
    // Filled before the signal is connected below, so the selection that comes with the first item
    // does not reach choose().
    m_typeBox->addItems(TagSheetRules::typeNames(boxes));
    m_typeBox->setMinimumSize(320, 72);
    m_typeBox->setFocusPolicy(Qt::NoFocus);
    m_chooseButton->setObjectName(QStringLiteral("chooseBoxButton"));
    m_skipButton->setObjectName(QStringLiteral("skipButton"));
    for (QPushButton *button : {m_chooseButton, m_skipButton}) {
        button->setMinimumHeight(96);
        button->setFocusPolicy(Qt::NoFocus);
    }

    auto *column = new QVBoxLayout;
    column->setSpacing(24);
    if (boxes.isEmpty()) {
        // Without box types there is nothing to bind; the sheets can still be printed without one.
        auto *none = new QLabel(QStringLiteral("No box types available"));
        none->setObjectName(QStringLiteral("noBoxTypes"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        // The drop-down is a child of the page but in no layout here; left visible it would lie
        // over the other content.
        m_typeBox->hide();
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(new QLabel(QStringLiteral("Box:")));
        row->addWidget(m_typeBox, 1);
        column->addLayout(row);
    }
    column->addSpacing(16);
    column->addWidget(m_chooseButton);
    column->addWidget(m_skipButton);
    // The column takes 4 of 6 stretch parts of the width, and the larger stretch below than above
    // puts it over the middle.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(column, 4);
    centred->addStretch(1);
    contentLayout()->addStretch(1);
    contentLayout()->addLayout(centred);
    contentLayout()->addStretch(2);

    connect(m_typeBox, &QComboBox::currentTextChanged, this, &ChooseBoxTypePage::choose);
    connect(m_chooseButton, &QPushButton::clicked, this, [this] { leave(m_chosenType); });
    connect(m_skipButton, &QPushButton::clicked, this, [this] { leave(); });
    // Sets the starting type and caption, since the first selection was made before the
    // connection.
    choose(boxes.isEmpty() ? QString() : boxes.first().type);
    // Without types the stored type is empty, so only "Skip" may leave the page.
    m_chooseButton->setEnabled(!boxes.isEmpty());
}

void ChooseBoxTypePage::choose(const QString &type)
{
    m_chosenType = type;
    m_chooseButton->setText(QStringLiteral("Choose Box: ") + type);
}
