/*
 * Turns a queue's state into its lower-case word; a value outside the enum gives a null string.
 */
#include "core/printing/printer_queue.h"

QString PrinterQueue::stateWord(State state)
{
    switch (state) {
    case State::idle:
        return QStringLiteral("idle");
    case State::printing:
        return QStringLiteral("printing");
    case State::stopped:
        return QStringLiteral("stopped");
    }
    return {};
}
