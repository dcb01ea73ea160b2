#pragma once

#include "core/workflow/binning_out_flow.h"
#include "ui/shell/base_scaffold.h"

#include <memory>

class ButtonList;
class QPushButton;

/// Takes a ship group's boxes out of its bin: the operator scans every box (a phantom box's code
/// once for all its boxes), then the group moves on to its single operation page.
class BinningOutPage : public BaseScaffold
{
    Q_OBJECT
public:
    BinningOutPage(const PageContext &context, std::shared_ptr<BinningOutFlow> flow, QWidget *parent = nullptr);

    const BinningOutFlow &flow() const { return *m_flow; }
    QPushButton *scanButton() const { return m_scanButton; }

    /// A wedge scan on this page is one more box taken out.
    ScanAnswer takeScan(const ScanTicket &scan) override;

private:
    void scanLoop();
    void scanNext();
    /// What a scanned code did to the boxes, as the scan's answer: accepted when it marked a box,
    /// refused (saying so on the page for a code scanned before) otherwise.
    ScanAnswer answerFor(const QString &code, BinningOutFlow::Scan marked);
    void showRows();
    void finish();

    std::shared_ptr<BinningOutFlow> m_flow;
    QPushButton *m_scanButton;
    ButtonList *m_rows;
};
