#pragma once

#include "core/workflow/binning_in_flow.h"
#include "ui/shell/base_scaffold.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

/// Puts product boxes into their bin: their binning is started on opening, the operator scans the
/// bin (with the button's scanner page or straight from the wedge) and the bin's page takes over;
/// Cancel, or Back before that, aborts the binning again. After a failed start the scan button (or
/// the bin's scan) first finishes the start.
class BinningInPage : public BaseScaffold
{
    Q_OBJECT
public:
    BinningInPage(const PageContext &context, std::shared_ptr<BinningInFlow> flow, QWidget *parent = nullptr);

    const BinningInFlow &flow() const { return *m_flow; }

    /// A wedge scan on this page is the bin's code.
    ScanAnswer takeScan(const ScanTicket &scan) override;

private:
    /// Starts what is left of the binning (all of it when the page opens); `then` once the bin is
    /// known. A failure says what it was and that the scan button tries again.
    void start(std::function<void()> then = {});
    void showBoxes();
    void scanBin();
    /// Accepted (and on to the bin's page) for the bin's code, refused with the page's warning else.
    ScanAnswer checkBinCode(const QString &code);
    void revert();

    std::shared_ptr<BinningInFlow> m_flow;
    bool m_done = false;
    QLabel *m_instruction;
    QPushButton *m_scanButton;
};
