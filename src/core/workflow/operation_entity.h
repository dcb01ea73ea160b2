#pragma once

#include "core/data/component.h"
#include "core/data/press_sheet.h"
#include "core/data/product_box.h"
#include "core/data/ship_group.h"
#include "core/data/workflow.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <variant>

/// The one entity an operation page works on: a press sheet, product box, component or ship group,
/// with what the page needs to know about it whatever its kind.
class OperationEntity
{
public:
    enum class Kind { PressSheet, ProductBox, Component, ShipGroup };

    OperationEntity(PressSheet sheet);
    OperationEntity(ProductBox box);
    OperationEntity(Component component);
    OperationEntity(ShipGroup group);

    /// The record inside a route argument; nothing when the argument holds none of the four kinds.
    static std::optional<OperationEntity> fromVariant(const QVariant &argument);
    /// The record itself, as route arguments and page results carry it.
    QVariant toVariant() const;

    Kind kind() const;
    const PressSheet *pressSheet() const { return std::get_if<PressSheet>(&m_record); }
    const ProductBox *productBox() const { return std::get_if<ProductBox>(&m_record); }
    const Component *component() const { return std::get_if<Component>(&m_record); }
    const ShipGroup *shipGroup() const { return std::get_if<ShipGroup>(&m_record); }

    /// Ship groups carry no status and always count as valid.
    bool isValid() const;
    /// The status shown for an entity that is not valid; valid for a ship group.
    EntityStatus status() const;
    /// The sheet's id in decimal for a press sheet, the barcode for every other kind.
    QString displayId() const;
    /// "ID - <id> " and, for an entity that is not valid, the name of its status.
    QString title() const;
    QList<WorkflowElement> workflow() const;
    WorkflowStatus workflowStatus(WorkflowAction action) const;
    /// The bin the entity is in ("" for kinds without one).
    QString bin() const;
    QString stagingArea() const;

private:
    std::variant<PressSheet, ProductBox, Component, ShipGroup> m_record;
};

/// An operation page's route argument is the record itself.
inline QVariant routeArgument(const OperationEntity &entity)
{
    return entity.toVariant();
}
