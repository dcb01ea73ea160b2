#pragma once

#include <QString>

#include <optional>

struct BarcodeScannerSettings;

/// The keyboard-wedge scanner's rules: which key strokes make up one code and where it ends. Kept
/// apart from the page frame so the rules run (and are fuzzed) without a window.
class ScannerKeyBuffer
{
public:
    /// What one key-down did.
    struct Step {
        QString character;   ///< the character as the rules saw it ("\n" for Return and Enter)
        bool appended = false; ///< the character went into the buffer
        bool control = false;
        bool shift = false;
        bool lineFeed = false;
        bool carriageReturn = false; ///< Return, Enter or "\r" typed
        QString buffer;      ///< the characters typed so far, this one included, before a completed code empties them
        std::optional<QString> code; ///< the code this key completed
    };

    /// One key-down: its text ("" for a key without a character), whether it is Return or Enter
    /// (the line end whatever character the platform reports for it) and the Shift state.
    /// Nothing happens (an empty step) for a key without a character.
    Step feed(const QString &text, bool lineEndKey, bool shift, const BarcodeScannerSettings &scanner);

    /// Characters typed since the last completed code.
    const QString &text() const { return m_buffer; }

    /// A control character: one character of 0x00–0x1F or 0x7F–0x9F.
    static bool isControlCharacter(const QString &text);

private:
    QString m_buffer;
    // The last key completed a code with a carriage return: a line feed right after it is the second
    // half of a CR LF line end, not an empty code.
    bool m_afterCarriageReturn = false;
};
