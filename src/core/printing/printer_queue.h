#pragma once

#include <QString>

/// One printer queue of this computer's print system as it stands now.
struct PrinterQueue {
    enum class State { idle, printing, stopped };

    QString name;
    State state = State::idle;
    /// What the print system says about the queue (why it stopped, the device's message); "" when nothing.
    QString reason;
    /// False when the queue refuses new jobs; `rejectReason` then says why.
    bool accepting = true;
    QString rejectReason;
    bool isDefault = false;

    /// "idle", "printing" or "stopped".
    static QString stateWord(State state);
};
