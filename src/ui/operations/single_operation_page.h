#pragma once

#include "core/workflow/operation_entity.h"
#include "core/workflow/single_operation_flow.h"
#include "ui/shell/base_scaffold.h"
#include "ui/shell/button_list.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class PreviewImage;
class QNetworkAccessManager;
class QPushButton;

/// One press sheet, product box, component or ship group with its workflow: the operator steps it
/// along, asks for QC, changes a box, and is taken on to boxing, binning and shipping. Leaving with
/// the back control hands the entity as it is now to whoever opened the page.
class SingleOperationPage : public BaseScaffold
{
    Q_OBJECT
public:
    SingleOperationPage(const PageContext &context, std::shared_ptr<SingleOperationFlow> flow,
                        QNetworkAccessManager &previews, OperationEntity entity, QWidget *parent = nullptr);

    const OperationEntity &entity() const { return m_entity; }
    bool showsFront() const { return m_showFront; }
    PreviewImage *preview() const { return m_preview; }
    /// One button per workflow step, in workflow order.
    QList<QPushButton *> stepButtons() const;
    QScrollArea *workflowList() const { return m_scroll; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadPreviews();
    void actionClicked(const WorkflowElement &step);
    /// Moves the steps on; a failure says which button tries again (`buttonText`).
    void runProgressActions(const QList<WorkflowElement> &steps, const QString &buttonText);
    void afterProgress();
    void requestQc();
    void openUpdate();
    void openPhantomBoxes();
    void openBinningIn();
    void openBinInfo();
    void fetchEntityInfo();
    void goToShipping();

    /// Shows the entity as the server answered it.
    void show(const OperationEntity &entity);
    void refresh();
    void rebuildSteps();
    void showPreview();
    void scrollToOpenStep();
    void goToBoxing();
    void replaceWith(const QString &route, const QVariant &argument);
    QPushButton *stepButton(const WorkflowElement &step);

    std::shared_ptr<SingleOperationFlow> m_flow;
    OperationEntity m_entity;
    bool m_showFront = true;
    bool m_scrolledOnce = false;
    QString m_frontPreview;
    QString m_backPreview;
    PreviewImage *m_preview;
    QPushButton *m_progressButton;
    QPushButton *m_updateButton;
    QPushButton *m_qcButton;
    QPushButton *m_mergeButton;
    ButtonList *m_scroll;
};
