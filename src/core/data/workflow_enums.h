#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

/// How far a workflow action has come.
enum class WorkflowStatus { needs, is_ready_for, in_progress, suspended, done, halted, unknown };

/// Production actions a workflow step can be about.
enum class WorkflowAction {
    aqueous_coating,
    binding,
    binning,
    blister_packing,
    boxing,
    chip_boarding,
    clamping,
    color_optimizing,
    component_boxing,
    container_packing,
    cutting,
    die_cutting,
    distribute,
    envelope_adding,
    foiling,
    folder_making,
    folding,
    gluing,
    inspection,
    laminating,
    magnetize,
    mailing,
    mounting,
    outsource_binding,
    outsource_cutting,
    pdf_building,
    pdf_vt_building,
    plate_making,
    pocket_adding,
    printing,
    qc,
    rounding,
    scoring,
    screen_imaging,
    screen_mounting,
    screen_preparation,
    screen_washing,
    ship_boxing,
    ship_label,
    shipping,
    splitting,
    staging,
    stripping,
    stuffing,
    truck_loading,
    uv_coating,
    uv_pdf_building,
};

/// What an operator does to an action.
enum class TransitionEvent { start, stop, resume, request, abort };

/// Administrative state of a press sheet, order item, product box or component.
enum class EntityStatus { invalid, cancelled, valid, deleted, hold };

/// The paper side a step concerns; notSet is never written on the wire.
enum class PaperSide { notSet, front, back, both };

/// Format of the bytes of a print job.
enum class DataFormat { pdf, zpl, epl };

/// Production state of one ship-group line.
enum class ShipGroupItemStatus { qc, NotYetOnSheet, NotYetPrinted, NotYetBoxed, InProduction, InBin, InBox };

// The same small vocabulary for every enumeration above (instantiated for exactly those types).

/// Members in declaration order.
template<class E> const QList<E> &enumMembers();
/// The enumeration's own name, e.g. "WorkflowStatus".
template<class E> QString enumTypeName();
/// The member's identifier, e.g. "is_ready_for".
template<class E> QString enumMemberName(E value);
/// The text that stands for the member in JSON, e.g. "is ready for".
template<class E> QString wireWord(E value);
/// The member whose wire word is exactly `word`, if any.
template<class E> std::optional<E> enumFromWireWord(QStringView word);
/// The member whose identifier is exactly `name`, if any.
template<class E> std::optional<E> enumFromMemberName(QStringView name);
/// "Enum.member" for logs, e.g. "DataFormat.zpl".
template<class E> QString enumDiagnosticName(E value);
