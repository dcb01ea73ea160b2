/*
 * Joins event, action and, when set, side into lower-case text such as "start:die cutting".
 */
#include "core/data/transition.h"

QString Transition::toString() const
{
    QString text = enumMemberName(event).toLower() + QLatin1Char(':') + wireWord(action).toLower();
    if (side != PaperSide::notSet)
        text += QLatin1Char(':') + enumMemberName(side).toLower();
    return text;
}
