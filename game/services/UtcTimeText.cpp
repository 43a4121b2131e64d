/*
 * Writes a date-time as a fixed text of 28 characters and reads it back to the exact tick, with
 * integer arithmetic that no locale can touch. Format splits the ticks into whole days and the
 * rest of the day; TryParse checks the shape, then the ranges, and puts the same parts together
 * again. Both count days from 0001-01-01 as day 0.
 */
#include "game/services/UtcTimeText.h"
#include "scriptapi/app/EngineClock.h"
#include <cstdio>
#include <string>

namespace Game
{
namespace UtcTimeText
{
namespace
{
// A tick is 100 nanoseconds, so seven fraction digits hold it without rounding.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;

// Days since 0001-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before. 0001-01-01 becomes day 306 of year 0, and 306 - 719468 + 719162
    // gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Five months from March on have 153 days together; the rounding gives March 0, April 31, May
    // 61 days before them.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719162 days lie between 0001-01-01 and 1970-01-01.
    return era * 146097 + doe - 719468 + 719162;
}

void CivilFromDays(int64_t days, int64_t& y, int64_t& m, int64_t& d)
{
    const int64_t z = days - 719162 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and so still falls in year 399, not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

// The month must be 1 to 12, as it indexes the table.
int64_t DaysInMonth(int64_t y, int64_t m)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

std::string ToUtf8(mrt::String* text)
{
    // One UTF-16 unit needs at most three bytes of UTF-8; the text is then cut to what was
    // written.
    std::string out(size_t(text->length) * 3, '\0');
    out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
    return out;
}

bool Digits(const std::string& s, size_t at, size_t count, int64_t& value)
{
    value = 0;
    for (size_t i = at; i < at + count; ++i)
    {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}
} // namespace

mrt::String* Format(mrt::corlib::DateTime value)
{
    const int64_t ticks = QuarnEngine::DateTimeTicks(value);
    int64_t y = 0, m = 0, d = 0;
    CivilFromDays(ticks / kTicksPerDay, y, m, d);
    const int64_t inDay = ticks % kTicksPerDay;
    const int64_t seconds = inDay / kTicksPerSecond;
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%07lldZ", (long long)y, (long long)m,
                  (long long)d, (long long)(seconds / 3600), (long long)(seconds / 60 % 60), (long long)(seconds % 60),
                  (long long)(inDay % kTicksPerSecond));
    return mrt::StringNew(text);
}

bool TryParse(mrt::String* text, mrt::corlib::DateTime& result)
{
    if (text == nullptr)
        return false;
    const std::string s = ToUtf8(text);
    int64_t y, mo, d, h, mi, sec, fraction;
    // The length is tested first, which makes the fixed positions valid. Seven separators and 21
    // digits cover all 28 bytes, so an offset instead of Z or a shorter fraction fails.
    if (s.size() != 28 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != '.' ||
        s[27] != 'Z' || !Digits(s, 0, 4, y) || !Digits(s, 5, 2, mo) || !Digits(s, 8, 2, d) || !Digits(s, 11, 2, h) ||
        !Digits(s, 14, 2, mi) || !Digits(s, 17, 2, sec) || !Digits(s, 20, 7, fraction))
        return false;
    // The month is checked before DaysInMonth uses it. Hour 24 and second 60 are refused.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || sec > 59)
        return false;
    const int64_t ticks = DaysFromCivil(y, mo, d) * kTicksPerDay + (h * 3600 + mi * 60 + sec) * kTicksPerSecond + fraction;
    // The ticks up to year 9999 stay below the two top bits, where the kind is kept.
    result = mrt::corlib::DateTime{QuarnEngine::kDateTimeKindUtc | static_cast<uint64_t>(ticks)};
    return true;
}
} // namespace UtcTimeText
} // namespace Game
