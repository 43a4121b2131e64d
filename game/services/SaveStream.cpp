/*
 * Writes strings as UTF-8 behind a variable-length size and reads them back from a byte buffer
 * with bounds checks. Reads pass through Take, which after the first failure yields zeros and
 * stops advancing, so a caller may read on and test for failure later. Lengths and counts are
 * compared with the remaining bytes before they are used.
 */
#include "game/services/SaveStream.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Game
{
std::string ToUtf8(mrt::String* text)
{
    if (text == nullptr || text->length == 0)
        return std::string();
    // Three bytes per UTF-16 unit is the worst case; a surrogate pair needs four bytes for two
    // units.
    std::string out(size_t(text->length) * 3, '\0');
    out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
    return out;
}

void SaveWriter::Raw(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
}

void SaveWriter::Text(mrt::String* text)
{
    const std::string utf8 = ToUtf8(text);
    uint64_t length = utf8.size();
    // Low 7 bits go first, with the top bit meaning more follow: 300 becomes 0xAC 0x02. An empty
    // string still writes one 0 byte.
    do
    {
        uint8_t b = uint8_t(length & 0x7F);
        length >>= 7;
        if (length != 0)
            b |= 0x80;
        m_Bytes.push_back(b);
    } while (length != 0);
    Utf8(utf8);
}

void SaveReader::Fail(const char* error)
{
    // Keeps the first error, as later ones are only its consequences.
    if (!m_Failed)
        m_Error = error;
    m_Failed = true;
}

bool SaveReader::Take(void* out, size_t size)
{
    // Subtracting avoids the overflow that adding size to the position could cause.
    if (m_Failed || m_Length - m_Position < size)
    {
        Fail(kPastTheEnd);
        std::memset(out, 0, size);
        return false;
    }
    std::memcpy(out, m_Bytes + m_Position, size);
    m_Position += size;
    return true;
}

bool SaveReader::Bool()
{
    uint8_t value;
    Take(&value, 1);
    return value != 0;
}

std::string SaveReader::Utf8(size_t length)
{
    std::string out(length, '\0');
    if (!Take(out.data(), length))
        return std::string();
    return out;
}

mrt::String* SaveReader::Text()
{
    // At most five groups of 7 bits make a 32-bit length.
    uint32_t length = 0;
    for (int shift = 0;; shift += 7)
    {
        if (shift == 35)
        {
            Fail("Too many bytes in what should have been a 7 bit encoded Int32.");
            return mrt::StringNew("");
        }
        uint8_t b;
        if (!Take(&b, 1))
            return mrt::StringNew("");
        length |= uint32_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            break;
    }
    // Checked before Utf8 allocates, so a damaged length cannot request gigabytes.
    if (length > Remaining())
    {
        Fail(kPastTheEnd);
        return mrt::StringNew("");
    }
    const std::string bytes = Utf8(length);
    return mrt::StringNewLen(bytes.data(), bytes.size());
}

int32_t SaveReader::Count(size_t minimumItemSize, const char* field, mrt::String* key)
{
    const size_t ordinal = m_CountsRead++;
    const size_t at = m_Position;
    int32_t count = Int32();
    if (m_Failed)
        return 0;
    if (m_Counts != nullptr)
    {
        const size_t most = Remaining() / (minimumItemSize > 0 ? minimumItemSize : 1);
        // Records the count as read, before any replacement below.
        m_Counts->push_back({at, count, int32_t(std::min<size_t>(most, INT32_MAX)), field, ToUtf8(key)});
    }
    if (ordinal == m_InsteadAt)
        count = m_InsteadValue;
    else if (ordinal == m_SecondInsteadAt)
        count = m_SecondInsteadValue;
    // Multiplied in 64 bits to avoid wrapping. Ten items of 8 bytes with 79 left fail, unless
    // m_CountsPastEnd is at least 10.
    if (count < 0 || (uint64_t(count) * minimumItemSize > Remaining() && count > m_CountsPastEnd))
    {
        Fail(kCountDoesNotFit);
        return 0;
    }
    return count;
}
} // namespace Game
