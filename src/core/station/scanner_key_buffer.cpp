#include "core/station/scanner_key_buffer.h"

#include "core/settings/app_settings.h"

bool ScannerKeyBuffer::isControlCharacter(const QString &text)
{
    if (text.size() != 1)
        return false;
    const char16_t code = text.at(0).unicode();
    return code <= 0x1F || (code >= 0x7F && code <= 0x9F);
}

ScannerKeyBuffer::Step ScannerKeyBuffer::feed(const QString &text, bool lineEndKey, bool shift,
                                              const BarcodeScannerSettings &scanner)
{
    Step step;
    step.character = lineEndKey ? QStringLiteral("\n") : text;
    const QString &c = step.character;
    if (c.isEmpty())
        return step;
    step.carriageReturn = lineEndKey || c == QLatin1String("\r");
    const bool swallowedLineFeed = m_afterCarriageReturn && c == QLatin1String("\n") && !lineEndKey;
    m_afterCarriageReturn = false;
    if (swallowedLineFeed)
        return step;
    step.control = isControlCharacter(c);
    step.shift = shift;
    step.lineFeed = c == QLatin1String("\n");

    if (!(step.control && shift)) {
        m_buffer += c;
        step.appended = true;
        step.buffer = m_buffer;
    }

    // The scanner's prefix starts a code afresh: whatever was typed before it is dropped.
    if (!scanner.prefix.isEmpty() && m_buffer.contains(scanner.prefix)) {
        m_buffer.clear();
        return step;
    }
    const bool complete = (!scanner.postfix.isEmpty() && m_buffer.endsWith(scanner.postfix)) || step.lineFeed
        || (step.control && !shift);
    if (!complete || m_buffer.isEmpty())
        return step;

    QString code = m_buffer;
    if (!scanner.postfix.isEmpty())
        code.remove(scanner.postfix);
    code.remove(QLatin1Char('\n'));
    m_buffer.clear();
    m_afterCarriageReturn = step.carriageReturn;
    step.code = code;
    return step;
}
