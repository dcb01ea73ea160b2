/*
 * Parses ISO 8601 texts by hand and writes date-times back as text. The parser moves a cursor
 * forward once through date, time, optional seconds and fraction, then the zone, and gives nullopt
 * at the first mismatch. Text left over after the zone is a mismatch too.
 */
#include "core/data/iso_date_time.h"

#include <cstdio>

namespace {

// Reads forward over text it does not own, so that text must outlive it. A failed `take` does not
// move, so callers can try one separator after another; a failed digit read may already have
// moved, so callers give up then.
class Cursor
{
public:
    explicit Cursor(std::string_view text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The '\0' at the end matches no digit or separator the parser asks for, so reads past the end
    // fail without a check of their own.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    // Exactly `count` decimal digits.
    bool digits(int count, int &out)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = peek();
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
            ++m_pos;
        }
        // Set only on success; after a failure `out` keeps its old value.
        out = value;
        return true;
    }

    // One or more digits of a seconds fraction, truncated to milliseconds.
    bool fractionMillis(int &out)
    {
        int value = 0;
        int count = 0;
        while (peek() >= '0' && peek() <= '9') {
            // Digits after the third are consumed but dropped, not rounded: ".1239" gives 123.
            if (count < 3)
                value = value * 10 + (peek() - '0');
            ++count;
            ++m_pos;
        }
        if (count == 0)
            return false;
        // Fills up short fractions: ".5" is read as 5, then becomes 50 and 500 milliseconds.
        for (int i = count; i < 3; ++i)
            value *= 10;
        out = value;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::optional<QDateTime> parseIsoDateTime(std::string_view text)
{
    Cursor in(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (!in.digits(4, year) || !in.take('-') || !in.digits(2, month) || !in.take('-') || !in.digits(2, day))
        return std::nullopt;
    if (!in.take('T') && !in.take(' '))
        return std::nullopt;
    if (!in.digits(2, hour) || !in.take(':') || !in.digits(2, minute))
        return std::nullopt;
    // Seconds may be left out and are then 0; a fraction is accepted only after seconds and needs
    // at least one digit.
    if (in.take(':')) {
        if (!in.digits(2, second))
            return std::nullopt;
        if ((in.take('.') || in.take(',')) && !in.fractionMillis(msec))
            return std::nullopt;
    }

    // So far only the number of digits was checked. QDate and QTime refuse values such as month
    // 13, 30 February or hour 24.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    if (in.atEnd())
        return QDateTime(date, time, Qt::LocalTime);
    if (in.take('Z') || in.take('z')) {
        if (!in.atEnd())
            return std::nullopt;
        return QDateTime(date, time, Qt::UTC);
    }

    int sign = 0;
    if (in.take('+'))
        sign = 1;
    else if (in.take('-'))
        sign = -1;
    else
        return std::nullopt;
    int offsetHours = 0, offsetMinutes = 0;
    if (!in.digits(2, offsetHours))
        return std::nullopt;
    if (!in.atEnd()) {
        // The colon and the minutes are both optional: "+02", "+0200" and "+02:00" mean the same,
        // but "+02:" fails.
        in.take(':');
        if (!in.digits(2, offsetMinutes) || !in.atEnd())
            return std::nullopt;
    }
    if (offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    // "-05:30" gives -(18000 + 1800) = -19800 seconds, so 10:00 at that offset becomes 15:30 UTC.
    const int offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toUTC();
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // Held in a variable because the view below points into its bytes.
    const QByteArray utf8 = text.toUtf8();
    return parseIsoDateTime(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

QString expiryLine(const QDateTime &expiry)
{
    return QStringLiteral("Expires: ") + expiry.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString formatIsoDateTime(const QDateTime &value)
{
    // The text ends in "Z" or nothing, so a value with another offset must become UTC first or its
    // offset would be lost.
    const QDateTime shown = (value.timeSpec() == Qt::LocalTime || value.timeSpec() == Qt::UTC) ? value : value.toUTC();
    const QDate date = shown.date();
    const QTime time = shown.time();
    char buffer[40];
    const int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", date.year(),
                                     date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec(),
                                     shown.timeSpec() == Qt::UTC ? "Z" : "");
    return QString::fromLatin1(buffer, length);
}

QDateTime noExpiryMarker()
{
    // Every default-constructed record holds one; working it out asks the C library for the
    // local zone (a file check per call), so it is done once.
    static const QDateTime marker = QDateTime::fromMSecsSinceEpoch(1, Qt::LocalTime);
    return marker;
}
