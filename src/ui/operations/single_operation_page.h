#pragma once

#include "ui/shell/page.h"
#include "core/workflow/operation_entity.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <exception>

class BaseNetworkApi;
class PreviewImage;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

/// One press sheet, product box, component or ship group with its workflow: the operator steps it
/// along, asks for QC, changes a box, and is taken on to boxing, binning and shipping. Leaving with
/// the back control hands the entity as it is now to whoever opened the page.
class SingleOperationPage : public Page
{
    Q_OBJECT
public:
    explicit SingleOperationPage(OperationEntity entity, QWidget *parent = nullptr);
    /// Throws std::invalid_argument when the argument holds none of the four entity kinds.
    static SingleOperationPage *fromRouteArgument(const QVariant &argument);

    const OperationEntity &entity() const { return m_entity; }
    bool showsFront() const { return m_showFront; }
    PreviewImage *preview() const { return m_preview; }
    /// One button per workflow step, in workflow order.
    QList<QPushButton *> stepButtons() const { return m_stepButtons; }
    QScrollArea *workflowList() const { return m_scroll; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> loadPreviews();
    QCoro::Task<void> actionClicked(WorkflowElement step);
    QCoro::Task<void> runProgressActions(QList<WorkflowElement> steps);
    QCoro::Task<void> requestQc();
    QCoro::Task<void> openUpdate();
    QCoro::Task<void> openPhantomBoxes();
    QCoro::Task<void> openBinningIn();
    QCoro::Task<void> openBinInfo();
    /// Opens a page over this one and reads the entity again once it has closed.
    QCoro::Task<void> openOnTopAndReread(QString route, QVariant argument);
    QCoro::Task<void> fetchEntityInfo();
    QCoro::Task<void> goToShipping();

    void refresh();
    void rebuildSteps();
    void showPreview();
    void scrollToOpenStep();
    void goToBoxing();
    void replaceWith(const QString &route, const QVariant &argument);
    void warn(std::exception_ptr failure, const BaseNetworkApi &api);
    /// The API that reads and moves this kind of entity (its refusal text names it).
    const BaseNetworkApi &entityApi() const;
    QPushButton *stepButton(const WorkflowElement &step);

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
    QScrollArea *m_scroll;
    QVBoxLayout *m_steps;
    QList<QPushButton *> m_stepButtons;
};
