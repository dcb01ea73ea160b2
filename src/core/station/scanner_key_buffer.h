#pragma once

#include "core/settings/app_settings.h"

#include <QList>
#include <QString>

#include <optional>

/// The station's one keyboard stream and the wedge scanner's rules on it: which key strokes make up
/// one scanned code, where it ends, and which keys a person typed into an input field instead. Kept
/// apart from the page frame so the rules run (and are fuzzed) without a window, and kept once per
/// window, not per page, so a line end's second half is still recognised after a scan changed the
/// page.
///
/// A code ends at the scanner's postfix or at one of its suffixes (CR, LF, Tab by default), which is
/// never part of it; LF right after CR (or CR after LF) is one line end. Escape, other control
/// characters and keys typed with Ctrl or Alt are a person's keys for the page: they neither end nor
/// join a code.
///
/// A code is a scan when the scanner framed it (its prefix or postfix), when no input field has the
/// focus (the keyboard then stands in for the scanner), or when it came at scanner speed: at least
/// `kMinScanLength` characters up to its suffix, no gap between two keys longer than the settings'
/// `maxKeyGapMs` but for at most `kMaxScanPauses` pauses of up to `kScanPauseMs` (Bluetooth
/// scanners and remote desktops stall that long inside a code), each stretch between two pauses at
/// least two keys long. Keys typed more slowly into a focused field stay in the field, and their
/// line end is the field's. Where no field has the focus, a scanner-speed run that ends a code after
/// a pause of `kStrayPauseMs` or more drops what was typed before the pause: a key pressed by
/// accident is not glued to the next scan, while a person's typing at a person's pace (which never
/// forms such a run) stays one code. An empty code is no scan.
class ScannerKeyBuffer
{
public:
    /// A line end whose other half (LF after CR, CR after LF) comes within this time belongs to it.
    static constexpr qint64 kLineEndPairMs = 250;
    /// Shorter runs at scanner speed in a field are a person's quick keys, not a scan.
    static constexpr int kMinScanLength = 3;
    /// The longest stall of a scanner inside one code, and how many a code may hold.
    static constexpr qint64 kScanPauseMs = BarcodeScannerSettings::kLongestStallMs;
    static constexpr int kMaxScanPauses = 2;
    /// A scan that follows this long a silence owes nothing to the keys typed before it.
    static constexpr qint64 kStrayPauseMs = 1000;

    /// One key-down.
    struct Key {
        QString text;            ///< its character; "" for a key without one
        bool lineEndKey = false; ///< Return or Enter, whatever character the platform reports for it
        bool shift = false;
        bool control = false;    ///< Ctrl held (with Alt as well: AltGr, which types characters)
        bool alt = false;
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
        bool tab = false;
        QString buffer;      ///< the characters typed so far, this one included, before a completed code empties them
        std::optional<QString> code; ///< the scan this key completed
        /// The first key of a run into a field (`startsRun`), or of a stretch after a pause inside
        /// one: what the field holds now is what it gets back if the scan turns out to begin here.
        /// `keyNumber` names the key.
        bool startsRun = false;
        bool startsStretch = false;
        qint64 keyNumber = 0;
        /// With `code`: the number of the key the scan began with (the prefix's first, or the first
        /// of its scanner-speed run); the field goes back to what it held before that key.
        qint64 codeFromKey = 0;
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
    /// Where the run a scanner typed begins among the buffer's characters, the last of which ended
    /// the code: the buffer's size when no two keys before the end came at scanner speed.
    /// `suffixGapMs`: the time before the suffix that ended it (none when the postfix did).
    qsizetype scannerRunStart(int maxKeyGapMs, std::optional<qint64> suffixGapMs) const;

    QString m_buffer;
    /// For each character of the buffer, the time since the key before it (anything longer than
    /// a pause for a held key's repeat).
    QList<qint64> m_gaps;
    bool m_framed = false;        ///< the scanner's prefix started the characters in the buffer
    qint64 m_framedFromKey = 0;   ///< the number of the prefix's first key
    qint64 m_lastKeyMs = 0;       ///< when the last character went into the buffer
    qint64 m_keys = 0;            ///< keys that went into the buffer since the start
    /// How the last code or run ended (a line end, or the postfix), when, and whether it was a scan.
    struct LastEnd {
        enum class Kind { CarriageReturn, LineFeed, Postfix };
        Kind kind;
        qint64 atMs;
        bool endedScan;
    };
    std::optional<LastEnd> m_lastEnd;
};
