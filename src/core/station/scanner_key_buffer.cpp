#include "core/station/scanner_key_buffer.h"

#include "core/settings/app_settings.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

/// The gap before a key that starts nothing a scanner typed (a held key's repeat).
constexpr qint64 kNoRun = std::numeric_limits<qint64>::max();

} // namespace

bool ScannerKeyBuffer::isControlCharacter(const QString &text)
{
    if (text.size() != 1)
        return false;
    const char16_t code = text.at(0).unicode();
    return code <= 0x1F || (code >= 0x7F && code <= 0x9F);
}

void ScannerKeyBuffer::discardText()
{
    startRun();
}

void ScannerKeyBuffer::startRun()
{
    m_buffer.clear();
    m_gaps.clear();
    m_framed = false;
}

qsizetype ScannerKeyBuffer::scannerRunStart(int maxKeyGapMs, std::optional<qint64> suffixGapMs) const
{
    // Walks back from the key that ended the code, one stretch of scanner-speed keys at a time.
    QList<qint64> gaps = m_gaps;
    if (suffixGapMs)
        gaps.append(*suffixGapMs);
    const qsizetype keys = gaps.size();
    qsizetype start = m_buffer.size();
    qsizetype stretchEnd = keys - 1;
    int pauses = 0;
    for (qsizetype i = keys - 1; i >= 0; --i) {
        if (i > 0 && gaps[i] <= maxKeyGapMs)
            continue;
        // A lone key between two pauses is a person's; a scanner may stall just before its suffix.
        const bool suffixAlone = suffixGapMs && i == keys - 1;
        if (stretchEnd - i + 1 < 2 && !suffixAlone)
            break;
        start = std::min(i, m_buffer.size());
        if (i == 0 || gaps[i] > kScanPauseMs || pauses >= kMaxScanPauses)
            break;
        ++pauses;
        stretchEnd = i - 1;
    }
    return start;
}

ScannerKeyBuffer::Step ScannerKeyBuffer::feed(const Key &key, const BarcodeScannerSettings &scanner)
{
    Step step;
    step.character = key.lineEndKey ? QStringLiteral("\n") : key.text;
    const QString &c = step.character;
    if (c.isEmpty())
        return step;
    step.carriageReturn = key.lineEndKey || c == QLatin1String("\r");
    step.lineFeed = c == QLatin1String("\n");
    step.tab = c == QLatin1String("\t");
    step.control = isControlCharacter(c);
    step.shift = key.shift;
    const bool lineEnd = step.lineFeed || step.carriageReturn;
    // Return and Enter are the carriage return of a scanner set up for CR.
    const QChar suffixCharacter = key.lineEndKey ? QLatin1Char('\r') : c.at(0);
    const bool suffix = c.size() == 1 && scanner.suffixes.contains(suffixCharacter) && !(step.tab && key.shift);

    // CR LF and LF CR scanners: the second character of the pair ends nothing of its own, whatever
    // page the first one opened. A suffix right after a postfix is that scan's too.
    const std::optional<LastEnd> previous = std::exchange(m_lastEnd, std::nullopt);
    if (previous && suffix && m_buffer.isEmpty() && key.atMs - previous->atMs <= kLineEndPairMs) {
        const bool pairsWithLineEnd =
            lineEnd && previous->kind != LastEnd::Kind::Postfix
            && (previous->kind == LastEnd::Kind::CarriageReturn) != step.carriageReturn;
        if (pairsWithLineEnd || previous->kind == LastEnd::Kind::Postfix) {
            step.endsScan = previous->endedScan;
            if (previous->kind == LastEnd::Kind::Postfix && lineEnd)
                m_lastEnd = LastEnd{step.carriageReturn ? LastEnd::Kind::CarriageReturn : LastEnd::Kind::LineFeed,
                                    key.atMs, previous->endedScan};
            return step;
        }
    }
    // Escape, Ctrl+A, Alt+F and the like are a person's keys for the page, not part of a code.
    // Ctrl with Alt is AltGr, which types characters; the suffixes are what a scanner types with Ctrl.
    const bool chord = (key.control || key.alt) && !(key.control && key.alt);
    if (!suffix && (step.control || chord)) {
        if (lineEnd && key.intoField) {
            startRun();
            step.fieldLineEnd = true;
        }
        return step;
    }

    const qint64 gap = key.autoRepeat ? kNoRun : key.atMs - m_lastKeyMs;
    m_lastKeyMs = key.atMs;
    // In a field, a pause longer than a scanner's stall ends what was typed so far: a scan starts
    // afresh after it.
    if (key.intoField && !m_framed && !m_buffer.isEmpty() && gap > kScanPauseMs)
        startRun();
    const bool kept = !(step.control && key.shift);
    if (suffix) {
        if (kept) {
            step.appended = true;
            step.buffer = m_buffer + c;
        }
    } else {
        if (m_buffer.isEmpty() && !m_framed)
            step.startsRun = true;
        else if (!m_framed && gap > scanner.maxKeyGapMs)
            step.startsStretch = true;
        m_buffer += c;
        m_gaps.append(gap);
        step.keyNumber = ++m_keys;
        step.appended = true;
        step.buffer = m_buffer;
    }

    // The scanner's prefix starts a code afresh: whatever was typed before it is dropped.
    if (!suffix && !scanner.prefix.isEmpty() && m_buffer.endsWith(scanner.prefix)) {
        m_framedFromKey = m_keys - scanner.prefix.size() + 1;
        startRun();
        m_framed = true;
        return step;
    }
    const bool postfixed = !suffix && !scanner.postfix.isEmpty() && m_buffer.endsWith(scanner.postfix);
    if (!postfixed && !suffix)
        return step;

    const qint64 firstKey = m_keys - m_buffer.size() + 1;
    qsizetype codeStart = 0;
    qint64 codeFromKey = firstKey;
    bool scan = true;
    if (m_framed) {
        codeFromKey = m_framedFromKey;
    } else {
        const qsizetype run = scannerRunStart(scanner.maxKeyGapMs, suffix ? std::optional<qint64>(gap) : std::nullopt);
        QString runCode = m_buffer.mid(run);
        if (!scanner.postfix.isEmpty())
            runCode.remove(scanner.postfix);
        const bool atScannerSpeed = runCode.size() >= kMinScanLength;
        if (key.intoField) {
            // What came before the scanner's run is the person's, and stays in the field.
            codeStart = run;
            scan = postfixed || atScannerSpeed;
        } else if (atScannerSpeed && run > 0 && m_gaps[run] >= kStrayPauseMs) {
            codeStart = run;
        }
        codeFromKey = firstKey + codeStart;
    }
    QString code = m_buffer.mid(codeStart);
    if (!scanner.postfix.isEmpty())
        code.remove(scanner.postfix);
    scan = scan && !code.isEmpty();
    startRun();
    if (lineEnd)
        m_lastEnd = LastEnd{step.carriageReturn ? LastEnd::Kind::CarriageReturn : LastEnd::Kind::LineFeed, key.atMs,
                            scan};
    else if (postfixed)
        m_lastEnd = LastEnd{LastEnd::Kind::Postfix, key.atMs, scan};
    if (scan) {
        step.code = code;
        step.endsScan = true;
        step.codeFromKey = codeFromKey;
    } else {
        step.fieldLineEnd = key.intoField && lineEnd;
    }
    return step;
}
