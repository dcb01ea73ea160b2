/*
 * Shows a fixed text or takes a typed one, checks on every change whether it can be printed, and
 * hands the finished job to the printing menu. The refresh step is the gate: it enables the create
 * button just for a non-empty text without unprintable characters, and both the button and the
 * Return key depend on that state. Creating the label then builds the job from the field, the
 * current time and the station's printer settings.
 */
#include "ui/labels_creator/labels_creator_page.h"

#include "ui/labels_creator/free_text_label_job.h"
#include "core/printing/zpl_creator.h"
#include "core/settings/station_preferences.h"
#include "ui/shell/navigator.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LabelsCreatorPage::LabelsCreatorPage(const PageContext &context, const StationPreferences &preferences,
                                     const QString &text, QWidget *parent)
    : Page(context, QStringLiteral("Labels Creator"), parent)
    , m_preferences(preferences)
    , m_text(text)
    , m_field(new QLineEdit(this))
    , m_unprintable(new QLabel(this))
    , m_createButton(new QPushButton(QStringLiteral("Create label"), this))
    , m_backButton(new QPushButton(QStringLiteral("Back"), this))
{
    setObjectName(QStringLiteral("labelsCreatorPage"));
    m_field->setObjectName(QStringLiteral("labelText"));
    m_field->setPlaceholderText(QStringLiteral("Enter Text"));
    m_field->setText(m_text);
    // A page opened for a box type prints that name and nothing else.
    m_field->setReadOnly(!m_text.isEmpty());
    m_field->setAlignment(Qt::AlignCenter);
    m_unprintable->setObjectName(QStringLiteral("unprintableText"));
    m_unprintable->setAlignment(Qt::AlignCenter);
    m_unprintable->setWordWrap(true);
    m_unprintable->setProperty("tone", QStringLiteral("bad"));
    m_createButton->setObjectName(QStringLiteral("createLabelButton"));
    m_backButton->setObjectName(QStringLiteral("backButton"));

    auto *column = new QVBoxLayout;
    column->setSpacing(24);
    column->addWidget(m_field);
    column->addWidget(m_unprintable);
    column->addSpacing(16);
    column->addWidget(m_createButton);
    column->addWidget(m_backButton);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addLayout(column, 4);
    row->addStretch(1);
    contentLayout()->addStretch(1);
    contentLayout()->addLayout(row);
    contentLayout()->addStretch(2);

    connect(m_field, &QLineEdit::textChanged, this, &LabelsCreatorPage::refresh);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // Return is reported whatever the button's state, so this check keeps an empty or
        // unprintable text from becoming a label.
        if (m_createButton->isEnabled())
            createLabel();
    });
    connect(m_createButton, &QPushButton::clicked, this, &LabelsCreatorPage::createLabel);
    connect(m_backButton, &QPushButton::clicked, this, [this] { leave(); });
    // The field got its text before textChanged was connected, so this call brings the message and
    // the button in step with it.
    refresh();
    if (m_text.isEmpty())
        m_field->setFocus();
}

void LabelsCreatorPage::refresh()
{
    // The printer reads single bytes: a wider character would come out as another one, and the
    // barcode would hold a different code than the title.
    const QString unprintable = ZplCreator::unprintable(m_field->text());
    QStringList named;
    for (const QChar c : unprintable)
        named << QStringLiteral("\u201c%1\u201d").arg(c);
    // With two characters reported, say € and ł, the message lists “€”, “ł”; with none it has a
    // gap, but the label is hidden.
    m_unprintable->setText(QStringLiteral("A label cannot print %1: replace it to create the label")
                               .arg(named.join(QStringLiteral(", "))));
    m_unprintable->setVisible(!unprintable.isEmpty());
    // An empty text has no character to complain about, so it needs its own test to keep the
    // button off.
    m_createButton->setEnabled(!m_field->text().isEmpty() && unprintable.isEmpty());
}

void LabelsCreatorPage::createLabel()
{
    // Taken from the field, not from m_text, which holds just what the page was opened with and
    // stays empty when the operator types.
    const PrintingData job = freeTextLabelJob(m_field->text(), QDateTime::currentDateTime(), m_preferences.printer());
    [[maybe_unused]] auto replacing = navigator().replace(this, Routes::printingMenuPage, job);
}
