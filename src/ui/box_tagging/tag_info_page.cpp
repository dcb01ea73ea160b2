/*
 * Shows one tag, with its id in the title and the text from TagSheetRules in a centred, wrapping
 * label; nothing is fetched or changed here.
 */
#include "ui/box_tagging/tag_info_page.h"

#include "core/box_tagging/tag_sheet_rules.h"

#include <QLabel>
#include <QVBoxLayout>

TagInfoPage::TagInfoPage(const PageContext &context, const Tag &tag, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Tag ") + tag.tagId, parent)
    , m_info(new QLabel(TagSheetRules::tagInfoText(tag)))
{
    setObjectName(QStringLiteral("tagInfoPage"));
    m_info->setObjectName(QStringLiteral("tagInfo"));
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setWordWrap(true);
    contentLayout()->addWidget(m_info, 1);
}
