#pragma once

#include "core/data/transition.h"

#include <QByteArray>
#include <QString>

/// {"transition": <text of the transition>, "note": ""} as JSON text: the body of every transition request.
QByteArray transitionBody(const Transition &transition);
/// "Cannot processing <action member name> for <entity id>".
QString transitionFailureText(const Transition &transition);
