/*
 * Wraps one of four record types in a variant and answers the same questions about whichever it
 * holds. fromVariant and toVariant carry the bare record in and out of a QVariant. Fields that all
 * four records share are read with std::visit, the others by trying the typed getters in turn,
 * with a fallback for kinds that lack the field.
 */
#include "core/workflow/operation_entity.h"

OperationEntity::OperationEntity(PressSheet sheet) : m_record(std::move(sheet)) {}
OperationEntity::OperationEntity(ProductBox box) : m_record(std::move(box)) {}
OperationEntity::OperationEntity(Component component) : m_record(std::move(component)) {}
OperationEntity::OperationEntity(ShipGroup group) : m_record(std::move(group)) {}

std::optional<OperationEntity> OperationEntity::fromVariant(const QVariant &argument)
{
    // The stored type must match exactly. Checking it first matters because value<T>() gives a
    // default-made record on a mismatch, which would pass for a real one.
    const QMetaType type = argument.metaType();
    if (type == QMetaType::fromType<PressSheet>())
        return OperationEntity(argument.value<PressSheet>());
    if (type == QMetaType::fromType<ProductBox>())
        return OperationEntity(argument.value<ProductBox>());
    if (type == QMetaType::fromType<Component>())
        return OperationEntity(argument.value<Component>());
    if (type == QMetaType::fromType<ShipGroup>())
        return OperationEntity(argument.value<ShipGroup>());
    return std::nullopt;
}

QVariant OperationEntity::toVariant() const
{
    // The QVariant holds the record's own type, not OperationEntity, which is what fromVariant
    // compares against, so the two undo each other.
    return std::visit([](const auto &record) { return QVariant::fromValue(record); }, m_record);
}

OperationEntity::Kind OperationEntity::kind() const
{
    // The numbers are positions in the type list of m_record. Reordering that list or adding a
    // type to it still compiles, but gives wrong kinds until these cases follow.
    switch (m_record.index()) {
    case 0:
        return Kind::PressSheet;
    case 1:
        return Kind::ProductBox;
    case 2:
        return Kind::Component;
    default:
        return Kind::ShipGroup;
    }
}

EntityStatus OperationEntity::status() const
{
    if (const auto *sheet = pressSheet())
        return sheet->status;
    if (const auto *box = productBox())
        return box->status;
    if (const auto *part = component())
        return part->status;
    return EntityStatus::valid;
}

bool OperationEntity::isValid() const { return status() == EntityStatus::valid; }

QString OperationEntity::displayId() const
{
    if (const auto *sheet = pressSheet())
        return QString::number(sheet->id);
    if (const auto *box = productBox())
        return box->barcode;
    if (const auto *part = component())
        return part->barcode;
    // Dereferenced without a check: the three kinds before it are ruled out, so only a ship group
    // is left. A fifth kind would need its own branch above.
    return shipGroup()->barcode;
}

QString OperationEntity::title() const
{
    // The space after the id stays even when no status follows: a valid sheet with id 42 reads "ID
    // - 42 ".
    QString text = QStringLiteral("ID - ") + displayId() + QLatin1Char(' ');
    if (!isValid())
        text += enumMemberName(status());
    return text;
}

QList<WorkflowElement> OperationEntity::workflow() const
{
    // The lambda must return the same type for each alternative, so every record needs a
    // `workflow` member of one common type.
    return std::visit([](const auto &record) { return record.workflow; }, m_record);
}

WorkflowStatus OperationEntity::workflowStatus(WorkflowAction action) const
{
    return workflowStatusOf(workflow(), action);
}

QString OperationEntity::bin() const
{
    if (const auto *box = productBox())
        return box->bin;
    if (const auto *group = shipGroup())
        return group->bin;
    return {};
}

QString OperationEntity::stagingArea() const
{
    if (const auto *part = component())
        return part->stagingArea;
    return {};
}
