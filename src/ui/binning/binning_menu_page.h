#pragma once

#include "ui/shell/base_scaffold.h"

/// The binning station's entry: ship groups waiting in bins, the aisles of the rack, the inventory.
class BinningMenuPage : public BaseScaffold
{
    Q_OBJECT
public:
    explicit BinningMenuPage(const PageContext &context, QWidget *parent = nullptr);
};
