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

protected:
    /// A wedge scan on this page is one more box taken out.
    void onCodeScanned(const QString &code) override;

private:
    void scanLoop();
    void scanNext();
    /// Marks the boxes of one scanned code; false (and says so) for a code scanned before.
    bool takeScan(const QString &code);
    void showRows();
    void finish();

    std::shared_ptr<BinningOutFlow> m_flow;
    QPushButton *m_scanButton;
    ButtonList *m_rows;
};
