/*
 * Builds a transition's compact JSON request body, whose keys keep the order written here because
 * ordered_json preserves insertion order, and its failure sentence.
 */
#include "core/api/quillon/transition_body.h"

#include "core/data/json_reader.h"

QByteArray transitionBody(const Transition &transition)
{
    const ordered_json body{{"transition", toJsonText(transition.toString())}, {"note", ""}};
    return QByteArray::fromStdString(body.dump());
}

QString transitionFailureText(const Transition &transition)
{
    return QStringLiteral("Cannot processing ") + enumMemberName(transition.action) + QStringLiteral(" for ")
        + transition.entityId;
}
