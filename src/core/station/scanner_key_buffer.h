#pragma once

#include <QString>

#include <optional>

struct BarcodeScannerSettings;

/// The station's one keyboard stream and the wedge scanner's rules on it: which key strokes make up
/// one scanned code, where it ends, and which keys a person typed into an input field instead. Kept
/// apart from the page frame so the rules run (and are fuzzed) without a window, and kept once per
/// window, not per page, so a line end's second half is still recognised after a scan changed the
/// page.
///
/// A code is a scan when the scanner framed it (its prefix or postfix), when no input field has the
/// focus (the keyboard then stands in for the scanner), or when it came at scanner speed: at least
/// `kMinScanLength` characters and its line end, no gap between two of them longer than the
/// settings' `maxKeyGapMs`. Keys typed more slowly into a focused field stay in the field, and their
/// line end is the field's. An empty code is no scan, and control characters other than line ends
/// are never part of a code nor end one.
class ScannerKeyBuffer
{
public:
    /// A line end whose other half (LF after CR, CR after LF) comes within this time belongs to it.
    static constexpr qint64 kLineEndPairMs = 250;
    /// Shorter runs at scanner speed in a field are a person's quick keys, not a scan.
    static constexpr int kMinScanLength = 3;

    /// One key-down.
    struct Key {
        QString text;            ///< its character; "" for a key without one
        bool lineEndKey = false; ///< Return or Enter, whatever character the platform reports for it
        bool shift = false;
        bool autoRepeat = false; ///< a held key repeating: a person's, never a scanner's
        qint64 atMs = 0;         ///< when it went down, on a clock that only goes forward
        bool intoField = false;  ///< an input field of the page has the keyboard focus
    };

    /// What one key-down did.
    struct Step {
        QString character;   ///< the character as the rules saw it ("\n" for Return and Enter)
        bool appended = false; ///< the character went into the buffer
        bool control = false;
        bool shift = false;
        bool lineFeed = false;
        bool carriageReturn = false; ///< Return, Enter or "\r" typed
        QString buffer;      ///< the characters typed so far, this one included, before a completed code empties them
        std::optional<QString> code; ///< the scan this key completed
        /// The first key of a run into a field: what the field holds now is what it gets back if the
        /// run turns out to be a scan.
        bool startsRun = false;
        /// The key completed a scan, or is the second half of a scan's line end: the focused field
        /// must not act on it.
        bool endsScan = false;
        /// A line end that ends what a person typed into the focused field: it is the field's.
        bool fieldLineEnd = false;
    };

    Step feed(const Key &key, const BarcodeScannerSettings &scanner);

    /// Characters typed since the last completed code.
    const QString &text() const { return m_buffer; }
    /// Forgets the characters typed so far (the page they were typed on went away); a line end's
    /// second half is still recognised.
    void discardText();

    /// A control character: one character of 0x00–0x1F or 0x7F–0x9F.
    static bool isControlCharacter(const QString &text);

private:
    void startRun();

    QString m_buffer;
    bool m_framed = false;        ///< the scanner's prefix started the characters in the buffer
    qint64 m_lastKeyMs = 0;       ///< when the last character went into the buffer
    qint64 m_longestGapMs = 0;    ///< the longest gap between the buffer's characters
    struct LineEnd {
        bool carriageReturn;
        qint64 atMs;
        bool endedScan;
    };
    std::optional<LineEnd> m_lastLineEnd; ///< the line end that completed the last code or run
};
