#pragma once

#include "core/data/tag.h"
#include "ui/shell/base_scaffold.h"

class QLabel;

/// One scanned tag and the box type it is bound to.
class TagInfoPage : public BaseScaffold
{
    Q_OBJECT
public:
    TagInfoPage(const PageContext &context, const Tag &tag, QWidget *parent = nullptr);

    QLabel *infoLabel() const { return m_info; }

private:
    QLabel *m_info;
};
