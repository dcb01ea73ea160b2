#pragma once

#include "core/workflow/press_sheet_boxing.h"
#include "ui/shell/base_scaffold.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class ButtonList;
class QNetworkAccessManager;
class QPushButton;

/// What is left to box from one press sheet, and what has been boxed from it already. A lot opens
/// the product item page, where its box or component is made; a box or component opens its single
/// operation page. The list is read again whenever the product item page closes.
class PressSheetBoxingPage : public BaseScaffold
{
    Q_OBJECT
public:
    PressSheetBoxingPage(const PageContext &context, std::shared_ptr<PressSheetBoxingFlow> flow,
                         QNetworkAccessManager &previews, int pressSheetId, QWidget *parent = nullptr);

    const QList<BoxingEntry> &entries() const { return m_entries; }
    /// One button per entry, in the list's order.
    QList<QPushButton *> entryButtons() const;
    /// The boxes and components made from the sheet, as last read or as their pages returned them.
    const QMap<QString, OperationEntity> &boxed() const { return m_boxed; }

private:
    void load();
    void showList(const PressSheetBoxingFlow::BoxingList &list);
    QPushButton *entryButton(const BoxingEntry &entry);
    void entryClicked(const BoxingEntry &entry);

    std::shared_ptr<PressSheetBoxingFlow> m_flow;
    QNetworkAccessManager &m_previews;
    QString m_pressSheetId;
    QList<BoxingEntry> m_entries;
    QMap<QString, OperationEntity> m_boxed;
    ButtonList *m_list;
};
