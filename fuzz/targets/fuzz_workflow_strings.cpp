// The workflow vocabulary in its string forms: a step as the server writes it ("is ready
// for:printing:front"), every enumeration's wire words and member names, and the transition text the
// station sends. Whatever a server writes either reads or fails with a JsonParseError, and what the
// station writes reads back to the same thing.
#include "fuzz_check.h"

#include "core/data/json_parse_error.h"
#include "core/data/transition.h"
#include "core/data/workflow_element.h"
#include "core/data/workflow_enums.h"

namespace {

template<class E> void enumWords(QStringView text)
{
    if (const auto value = enumFromWireWord<E>(text))
        fuzzCheck(wireWord(*value) == text, "a wire word names one member", text.toString());
    if (const auto value = enumFromMemberName<E>(text))
        fuzzCheck(enumMemberName(*value) == text, "a member name names one member", text.toString());
}

template<class E> E pick(uint8_t byte)
{
    const QList<E> &members = enumMembers<E>();
    return members.at(byte % members.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    try {
        const WorkflowElement element = WorkflowElement::fromJson(text);
        const QString written = element.toJson();
        fuzzCheck(WorkflowElement::fromJson(written) == element, "a step reads back to itself", text + " -> " + written);
    } catch (const JsonParseError &) {
    }

    enumWords<WorkflowStatus>(text);
    enumWords<WorkflowAction>(text);
    enumWords<TransitionEvent>(text);
    enumWords<EntityStatus>(text);
    enumWords<PaperSide>(text);
    enumWords<DataFormat>(text);
    enumWords<ShipGroupItemStatus>(text);

    if (size >= 3) {
        Transition transition;
        transition.event = pick<TransitionEvent>(data[0]);
        transition.action = pick<WorkflowAction>(data[1]);
        transition.side = pick<PaperSide>(data[2]);
        const QStringList parts = transition.toString().split(QLatin1Char(':'));
        fuzzCheck(parts.size() == (transition.side == PaperSide::notSet ? 2 : 3), "a transition has its parts",
                  transition.toString());
        // The server reads the action of a transition as it reads the action of a step.
        const WorkflowElement step = WorkflowElement::fromJson(QStringLiteral("done:") + parts.mid(1).join(QLatin1Char(':')));
        fuzzCheck(step.action == transition.action && step.side == transition.side,
                  "a transition names its action and side as a step does", transition.toString());
    }
    return 0;
}
