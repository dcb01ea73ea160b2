#pragma once

#include "core/data/box.h"
#include "ui/shell/base_scaffold.h"

#include <QList>

class ButtonList;
class QPushButton;

/// One button per box type; a type opens the labels creator with its name.
class BoxListPage : public BaseScaffold
{
    Q_OBJECT
public:
    BoxListPage(const PageContext &context, const QList<Box> &boxes, QWidget *parent = nullptr);

    QList<QPushButton *> boxButtons() const;

private:
    ButtonList *m_list;
};
