#include "core/station/scanner_key_buffer.h"

#include "core/settings/app_settings.h"

#include <algorithm>
#include <utility>
#include <limits>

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
    m_framed = false;
    m_longestGapMs = 0;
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
    step.control = isControlCharacter(c);
    step.shift = key.shift;
    const bool lineEnd = step.lineFeed || step.carriageReturn;

    // CR LF and LF CR scanners: the second character of the pair ends nothing of its own, whatever
    // page the first one opened.
    const std::optional<LineEnd> previous = std::exchange(m_lastLineEnd, std::nullopt);
    if (lineEnd && previous && previous->carriageReturn != step.carriageReturn
        && key.atMs - previous->atMs <= kLineEndPairMs) {
        step.endsScan = previous->endedScan;
        return step;
    }
    // Tab, Escape, Ctrl+A and the like are a person's keys for the page, not part of a code.
    if (step.control && !lineEnd)
        return step;

    if (!lineEnd) {
        const qint64 gap = key.autoRepeat ? std::numeric_limits<qint64>::max() : key.atMs - m_lastKeyMs;
        // In a field, a pause ends what was typed so far: a scan starts afresh after it.
        if (key.intoField && !m_framed && !m_buffer.isEmpty() && gap > scanner.maxKeyGapMs)
            startRun();
        if (m_buffer.isEmpty() && !m_framed)
            step.startsRun = true;
        else
            m_longestGapMs = std::max(m_longestGapMs, gap);
        m_lastKeyMs = key.atMs;
    } else if (!m_buffer.isEmpty()) {
        m_longestGapMs = std::max(m_longestGapMs, key.atMs - m_lastKeyMs);
    }

    if (!(step.control && key.shift)) {
        m_buffer += c;
        step.appended = true;
        step.buffer = m_buffer;
    }

    // The scanner's prefix starts a code afresh: whatever was typed before it is dropped.
    if (!scanner.prefix.isEmpty() && m_buffer.contains(scanner.prefix)) {
        m_buffer.clear();
        m_framed = true;
        m_longestGapMs = 0;
        return step;
    }
    const bool postfixed = !scanner.postfix.isEmpty() && m_buffer.endsWith(scanner.postfix);
    if (!postfixed && !lineEnd)
        return step;

    QString code = m_buffer;
    if (!scanner.postfix.isEmpty())
        code.remove(scanner.postfix);
    code.remove(QLatin1Char('\n'));
    code.remove(QLatin1Char('\r'));
    const bool atScannerSpeed = code.size() >= kMinScanLength && m_longestGapMs <= scanner.maxKeyGapMs;
    const bool scan = !code.isEmpty() && (m_framed || postfixed || !key.intoField || atScannerSpeed);
    startRun();
    if (lineEnd)
        m_lastLineEnd = LineEnd{step.carriageReturn, key.atMs, scan};
    if (scan) {
        step.code = code;
        step.endsScan = true;
    } else {
        step.fieldLineEnd = key.intoField && lineEnd;
    }
    return step;
}
