#pragma once

#include "ui/shell/page_context.h"

#include <QWidget>

/// Shown for every route name the station does not know: no title bar, only "No Page Found".
class NotFoundPage : public QWidget
{
    Q_OBJECT
public:
    explicit NotFoundPage(const PageContext &context, QWidget *parent = nullptr);
};
