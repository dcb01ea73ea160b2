/*
 * Parses and writes workflow steps held as colon-separated words, and finds the status of an
 * action in a list of steps. The wire order is status, action, then an optional side. Reading and
 * writing both go through the enumeration lookups, so a status or action they do not know is
 * rejected on reading.
 */
#include "core/data/workflow_element.h"

#include "core/data/json_parse_error.h"

WorkflowElement WorkflowElement::fromJson(const QString &text)
{
    const QList<QStringView> parts = QStringView(text).split(QLatin1Char(':'));
    if (parts.size() < 2)
        throw JsonParseError(QStringLiteral("Invalid value for workflow element ") + text);

    WorkflowElement element;
    // The action is checked before the status, so a text with both words unknown is reported for
    // its action.
    const auto action = enumFromWireWord<WorkflowAction>(parts.at(1));
    if (!action)
        throw JsonParseError(
            QStringLiteral("Unknown workflow action \"%1\" in workflow element %2").arg(parts.at(1), text));
    const auto status = enumFromWireWord<WorkflowStatus>(parts.at(0));
    if (!status)
        throw JsonParseError(
            QStringLiteral("Unknown workflow status \"%1\" in workflow element %2").arg(parts.at(0), text));
    element.action = *action;
    element.status = *status;

    // A fourth part means the step is not side-specific, whatever the third says.
    if (parts.size() == 3) {
        // Matched by member name, not wire word; front, back and both are spelled alike in the
        // two, which lets the output of toJson be read back.
        const auto side = enumFromMemberName<PaperSide>(parts.at(2));
        if (!side)
            throw JsonParseError(
                QStringLiteral("Unknown paper side \"%1\" in workflow element %2").arg(parts.at(2), text));
        element.side = *side;
    }
    return element;
}

QString WorkflowElement::toJson() const
{
    QString text = wireWord(status) + QLatin1Char(':') + wireWord(action);
    if (side != PaperSide::notSet)
        text += QLatin1Char(':') + wireWord(side);
    return text;
}

// For "done:printing:front" followed by "needs:printing:back", asking for printing gives done.
WorkflowStatus workflowStatusOf(const QList<WorkflowElement> &workflow, WorkflowAction action)
{
    for (const WorkflowElement &element : workflow) {
        if (element.action == action)
            return element.status;
    }
    return WorkflowStatus::unknown;
}
