#pragma once
// The little-endian binary writer and reader of save files: integers,
// floats, bools, and texts as their UTF-8 bytes after a 7-bit-encoded length.
// The reader never reads past its bytes: a read that does not fit sets the
// failure, and every later read answers zero.
#include "platform/runtime/Mrt.h"
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Game
{
// Ticks (100 ns since 1 January 0001) and file times (100 ns since 1 January
// 1601) differ by this many ticks.
inline constexpr int64_t kFileTimeOffsetTicks = 504911232000000000LL;
// The largest date-time the class library represents (31 December 9999).
inline constexpr int64_t kMaxDateTimeTicks = 3155378975999999999LL;

inline constexpr int64_t kTicksPerMillisecond = 10000LL;
inline constexpr int64_t kTicksPerDay = 864000000000LL;
// Ticks of 1 January 1970 (the system clock's epoch).
inline constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

// Ticks of midnight (UTC) of a date of the proleptic Gregorian calendar.
constexpr int64_t DateTicks(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return kUnixEpochTicks + (era * 146097 + doe - 719468) * kTicksPerDay;
}
static_assert(DateTicks(1970, 1, 1) == kUnixEpochTicks);
static_assert(DateTicks(1601, 1, 1) == kFileTimeOffsetTicks);

std::string ToUtf8(mrt::String* text);

class SaveWriter
{
public:
    void Int32(int32_t value) { Raw(&value, 4); }
    void Int64(int64_t value) { Raw(&value, 8); }
    void Float(float value) { Raw(&value, 4); }
    void Bool(bool value) { m_Bytes.push_back(value ? 1 : 0); }
    // A missing text is written as the empty text.
    void Text(mrt::String* text);
    void Utf8(const std::string& bytes) { Raw(bytes.data(), bytes.size()); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    void Raw(const void* data, size_t size);
    std::vector<uint8_t> m_Bytes;
};

// A count a read met: where it is (from the reader's start), the value the
// file holds, the most entries the bytes left after it could hold, and what
// it counts (the section, with the key of the entry it belongs to for a
// count inside an entry).
struct SaveCountRead
{
    size_t At;
    int32_t Stored;
    int32_t Most;
    const char* Field;
    std::string Key;
};

class SaveReader
{
public:
    // Why a read fails: a count the bytes left cannot hold, or a value past
    // the end of the bytes.
    static constexpr const char* kCountDoesNotFit = "The count does not fit the bytes that remain.";
    static constexpr const char* kPastTheEnd = "Unable to read beyond the end of the stream.";
    SaveReader(const uint8_t* bytes, size_t length) : m_Bytes(bytes), m_Length(length) {}
    int32_t Int32() { return Value<int32_t>(); }
    int64_t Int64() { return Value<int64_t>(); }
    float Float() { return Value<float>(); }
    bool Bool();
    mrt::String* Text();
    std::string Utf8(size_t length);
    // A count of items of at least minimumItemSize bytes each; a negative
    // count or one the remaining bytes cannot hold fails the reader. field
    // and key say what it counts (see SaveCountRead).
    int32_t Count(size_t minimumItemSize, const char* field = nullptr, mrt::String* key = nullptr);
    // Lists each count read from now on in counts (none when null).
    void RecordCounts(std::vector<SaveCountRead>* counts) { m_Counts = counts; }
    // The count met in the given place (0 the first a read meets) reads as
    // value instead of what the file holds there.
    void SetCountInstead(size_t ordinal, int32_t value)
    {
        m_InsteadAt = ordinal;
        m_InsteadValue = value;
    }
    // A second count read instead (a later place than the first's).
    void SetSecondCountInstead(size_t ordinal, int32_t value)
    {
        m_SecondInsteadAt = ordinal;
        m_SecondInsteadValue = value;
    }
    size_t Position() const { return m_Position; }
    // A reader of the bytes from the given place on, with no count read.
    SaveReader From(size_t position) const
    {
        return SaveReader(m_Bytes + std::min(position, m_Length), m_Length - std::min(position, m_Length));
    }
    // A count of at most most entries that the remaining bytes cannot hold
    // reads as stored from now on (a negative or larger one still fails):
    // the entries of a file cut short are read as far as it holds them.
    void ReadCountsPastEnd(int32_t most) { m_CountsPastEnd = most; }

    size_t Remaining() const { return m_Failed ? 0 : m_Length - m_Position; }
    bool Failed() const { return m_Failed; }
    const std::string& Error() const { return m_Error; }
    void Fail(const char* error);

private:
    bool Take(void* out, size_t size);
    template<class T>
    T Value()
    {
        T value;
        Take(&value, sizeof(T));
        return value;
    }
    const uint8_t* m_Bytes;
    size_t m_Length;
    size_t m_Position = 0;
    bool m_Failed = false;
    std::string m_Error;
    std::vector<SaveCountRead>* m_Counts = nullptr;
    size_t m_CountsRead = 0;
    int32_t m_CountsPastEnd = -1;
    size_t m_InsteadAt = SIZE_MAX;
    int32_t m_InsteadValue = 0;
    size_t m_SecondInsteadAt = SIZE_MAX;
    int32_t m_SecondInsteadValue = 0;
};
} // namespace Game
