/*
 * Asks how many tag sheets to print and leaves with the number, or with no value after "Back". The
 * count lives in the stepper's spin box alone: the caption of the print button is worked out from
 * it on each change, and the click reads it once more.
 */
#include "ui/box_tagging/choose_sheets_count_page.h"

#include "core/box_tagging/tag_sheet_rules.h"
#include "ui/shell/quantity_stepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

ChooseSheetsCountPage::ChooseSheetsCountPage(const PageContext &context, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Tags sheets count"), parent)
    , m_printButton(new QPushButton)
    , m_backButton(new QPushButton(QStringLiteral("Back")))
{
    setObjectName(QStringLiteral("chooseSheetsCountPage"));
    auto *stepper = new QuantityStepper;
    // The spin box belongs to the stepper; the page only sets it up and keeps a pointer to it.
    m_count = stepper->spinBox();
    m_count->setObjectName(QStringLiteral("sheetsCount"));
    m_count->setAccessibleName(QStringLiteral("Sheets"));
    // The range comes before the value, because setValue() clamps to the range in force at that
    // moment.
    m_count->setRange(TagSheetRules::kMinSheets, TagSheetRules::kMaxSheets);
    m_count->setSingleStep(1);
    m_count->setValue(TagSheetRules::kDefaultSheets);
    m_printButton->setObjectName(QStringLiteral("printTagsButton"));
    m_backButton->setObjectName(QStringLiteral("backButton"));
    for (QPushButton *button : {m_printButton, m_backButton}) {
        button->setMinimumHeight(96);
        button->setFocusPolicy(Qt::NoFocus);
    }

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch(1);
    row->addWidget(new QLabel(QStringLiteral("Sheets")));
    row->addWidget(stepper);
    row->addWidget(new QLabel(QStringLiteral("x %1").arg(TagSheetRules::kTagsPerSheet)));
    row->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(24);
    column->addLayout(row);
    column->addSpacing(16);
    column->addWidget(m_printButton);
    column->addWidget(m_backButton);
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(column, 4);
    centred->addStretch(1);
    contentLayout()->addStretch(1);
    contentLayout()->addLayout(centred);
    contentLayout()->addStretch(2);

    const auto refresh = [this] { m_printButton->setText(TagSheetRules::printButtonText(m_count->value())); };
    connect(m_count, &QSpinBox::valueChanged, this, refresh);
    // Leaves with a plain int: the labels menu tests for exactly that type to tell a count from
    // "Back".
    connect(m_printButton, &QPushButton::clicked, this, [this] { leave(m_count->value()); });
    connect(m_backButton, &QPushButton::clicked, this, [this] { leave(); });
    // The default value was set before the connection, so the first caption has to be made by
    // hand.
    refresh();
}
