#pragma once

#include "core/workflow/bins_flow.h"
#include "ui/shell/base_scaffold.h"

#include <memory>

class ButtonList;
class QPushButton;
class StationPreferences;

/// The bins of one aisle, one button each opening the bin's page, and a sheet of their labels to print.
class BinsListPage : public BaseScaffold
{
    Q_OBJECT
public:
    BinsListPage(const PageContext &context, std::shared_ptr<BinsFlow> flow, const StationPreferences &preferences,
                 QList<Bin> bins, QWidget *parent = nullptr);

    QPushButton *printButton() const { return m_printButton; }
    QList<QPushButton *> binButtons() const;

private:
    void printLabels();

    std::shared_ptr<BinsFlow> m_flow;
    const StationPreferences &m_preferences;
    QList<Bin> m_bins;
    QPushButton *m_printButton;
    ButtonList *m_list;
};
