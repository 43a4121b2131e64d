/*
 * Appends bits to a byte buffer and reads them back from a separate position. Writes go in at
 * m_BitsUsed and grow m_Data as needed; reads move m_ReadOffset on and stop at m_BitsUsed. The
 * header's typed templates end in the single-bit and whole-value methods here, so these settle the
 * bit order. Fields carry no tags, so a reader must ask for them in the order and widths they were
 * written.
 */
#include "platform/raknet/BitStream.h"

namespace RakNet
{
BitStream::BitStream(const unsigned char* data, unsigned int lengthInBytes, bool)
{
    if (data != nullptr && lengthInBytes > 0)
        m_Data.assign(data, data + lengthInBytes);
    // Counted from the buffer and not from lengthInBytes, so null data gives an empty stream.
    m_BitsUsed = static_cast<unsigned int>(m_Data.size() * 8);
}

void BitStream::Reset()
{
    m_Data.clear();
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

void BitStream::WriteBit(bool bit)
{
    const unsigned int byte = m_BitsUsed / 8;
    if (byte >= m_Data.size())
        m_Data.resize(byte + 1, 0);
    // At m_BitsUsed 10 the byte is 1 and the mask 0x80 >> 2, or 0x20. A zero bit is cleared
    // explicitly because ResetWritePointer keeps the old bytes, which would otherwise show
    // through.
    const unsigned char mask = static_cast<unsigned char>(0x80u >> (m_BitsUsed % 8));
    if (bit)
        m_Data[byte] |= mask;
    else
        m_Data[byte] &= static_cast<unsigned char>(~mask);
    ++m_BitsUsed;
}

// bitCount must not exceed 64, since a 64-bit value cannot be shifted further.
void BitStream::WriteBitsFromValue(uint64_t value, unsigned int bitCount)
{
    // Whole bytes at a byte boundary go in one step.
    if (m_BitsUsed % 8 == 0 && bitCount % 8 == 0)
    {
        const unsigned int byte = m_BitsUsed / 8;
        m_Data.resize(byte + bitCount / 8);
        // 0x1234 in 16 bits gives 0x12 (shift 8), then 0x34 (shift 0).
        for (unsigned int i = 0; i < bitCount / 8; ++i)
            m_Data[byte + i] = static_cast<unsigned char>(value >> (bitCount - 8 * (i + 1)));
        m_BitsUsed += bitCount;
        return;
    }
    for (unsigned int i = bitCount; i > 0; --i)
        WriteBit(((value >> (i - 1)) & 1u) != 0);
}

void BitStream::WriteBits(const unsigned char* input, unsigned int bitCount)
{
    for (unsigned int i = 0; i < bitCount; ++i)
        WriteBit(((input[i / 8] >> (7 - i % 8)) & 1u) != 0);
}

void BitStream::WriteBytes(const void* input, unsigned int byteCount)
{
    if (byteCount == 0)
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(input);
    // Off a byte boundary each byte straddles two buffer bytes and goes bit by bit. The resulting
    // bit sequence is the same on both paths.
    if (m_BitsUsed % 8 == 0)
    {
        const unsigned int byte = m_BitsUsed / 8;
        m_Data.resize(byte + byteCount);
        std::memcpy(m_Data.data() + byte, bytes, byteCount);
        m_BitsUsed += byteCount * 8;
        return;
    }
    WriteBits(bytes, byteCount * 8);
}

// 0xABC in 12 bits goes out as the byte 0xBC, then the four bits 0xA. The width is not sent, so
// ReadNarrow must be given the same bitCount.
void BitStream::WriteNarrow(uint32_t value, unsigned int bitCount)
{
    if (bitCount > 32)
        bitCount = 32;
    unsigned int left = bitCount;
    while (left >= 8)
    {
        WriteBitsFromValue(value & 0xFFu, 8);
        value >>= 8;
        left -= 8;
    }
    if (left > 0)
        WriteBitsFromValue(value & ((1u << left) - 1u), left);
}

void BitStream::WriteAddress(const SystemAddress& address)
{
    // The address word as it stands in memory (network order), inverted.
    const unsigned char* word = reinterpret_cast<const unsigned char*>(&address.binaryAddress);
    for (int i = 0; i < 4; ++i)
        WriteBitsFromValue(static_cast<unsigned char>(~word[i]), 8);
    Write<uint16_t>(address.port);
}

void BitStream::WriteString(const std::string& text, unsigned int maximumLength)
{
    // The prefix has 16 bits, so the length is also cut at 65535; prefix and byte count must agree
    // or the reader loses its place.
    const unsigned int length = static_cast<unsigned int>(text.size() < maximumLength ? text.size() : maximumLength);
    Write<uint16_t>(static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length));
    WriteBytes(text.data(), length > 0xFFFF ? 0xFFFF : length);
}

void BitStream::WriteStream(const BitStream& other)
{
    if (other.m_BitsUsed > 0)
        WriteBits(other.m_Data.data(), other.m_BitsUsed);
}

void BitStream::AlignWriteToByteBoundary()
{
    while (m_BitsUsed % 8 != 0)
        WriteBit(false);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadOffset >= m_BitsUsed)
        return false;
    bit = ((m_Data[m_ReadOffset / 8] >> (7 - m_ReadOffset % 8)) & 1u) != 0;
    ++m_ReadOffset;
    return true;
}

bool BitStream::ReadBitsToValue(uint64_t& value, unsigned int bitCount)
{
    // Checking the full width first lets the loop ignore ReadBit's result, and leaves value and
    // the read position untouched on failure.
    if (bitCount > 64 || GetNumberOfUnreadBits() < bitCount)
        return false;
    uint64_t result = 0;
    for (unsigned int i = 0; i < bitCount; ++i)
    {
        bool bit = false;
        ReadBit(bit);
        result = (result << 1) | (bit ? 1u : 0u);
    }
    value = result;
    return true;
}

bool BitStream::ReadBits(unsigned char* output, unsigned int bitCount)
{
    if (GetNumberOfUnreadBits() < bitCount)
        return false;
    // Cleared first because the loop only sets one bits; the unused low bits of a last partial
    // byte thus end as zero.
    std::memset(output, 0, (bitCount + 7) / 8);
    for (unsigned int i = 0; i < bitCount; ++i)
    {
        bool bit = false;
        ReadBit(bit);
        if (bit)
            output[i / 8] |= static_cast<unsigned char>(0x80u >> (i % 8));
    }
    return true;
}

bool BitStream::ReadBytes(void* output, unsigned int byteCount)
{
    // The unread bits are divided, as multiplying a huge byteCount by 8 could wrap and pass the
    // test.
    if (GetNumberOfUnreadBits() / 8 < byteCount)
        return false;
    if (byteCount == 0)
        return true;
    if (m_ReadOffset % 8 == 0)
    {
        std::memcpy(output, m_Data.data() + m_ReadOffset / 8, byteCount);
        m_ReadOffset += byteCount * 8;
        return true;
    }
    return ReadBits(static_cast<unsigned char*>(output), byteCount * 8);
}

bool BitStream::ReadNarrow(uint32_t& value, unsigned int bitCount)
{
    if (bitCount > 32 || GetNumberOfUnreadBits() < bitCount)
        return false;
    uint32_t result = 0;
    unsigned int shift = 0;
    unsigned int left = bitCount;
    while (left >= 8)
    {
        uint64_t byte = 0;
        ReadBitsToValue(byte, 8);
        // The first byte is the lowest: 0xBC at shift 0, then 0xA at shift 8, gives back 0xABC.
        result |= static_cast<uint32_t>(byte) << shift;
        shift += 8;
        left -= 8;
    }
    if (left > 0)
    {
        uint64_t bits = 0;
        ReadBitsToValue(bits, left);
        result |= static_cast<uint32_t>(bits) << shift;
    }
    value = result;
    return true;
}

bool BitStream::ReadAddress(SystemAddress& address)
{
    // 32 address bits and 16 port bits, checked together so that a short stream never leaves a
    // half-written address.
    if (GetNumberOfUnreadBits() < 48)
        return false;
    unsigned char* word = reinterpret_cast<unsigned char*>(&address.binaryAddress);
    for (int i = 0; i < 4; ++i)
    {
        uint64_t byte = 0;
        ReadBitsToValue(byte, 8);
        word[i] = static_cast<unsigned char>(~byte);
    }
    return Read<uint16_t>(address.port);
}

bool BitStream::ReadString(std::string& text, unsigned int maximumLength)
{
    // The text's size is known only after its prefix is consumed, so a failure has to rewind to
    // here.
    const unsigned int start = m_ReadOffset;
    uint16_t length = 0;
    if (!Read<uint16_t>(length) || length > maximumLength || GetNumberOfUnreadBits() / 8 < length)
    {
        m_ReadOffset = start;
        return false;
    }
    text.resize(length);
    return ReadBytes(text.data(), length);
}

void BitStream::AlignReadToByteBoundary()
{
    // Offset 13 becomes 16, while 16 stays. With only 13 bits written the clamp brings it back to
    // 13; otherwise the unread count would wrap around to a huge number.
    m_ReadOffset = (m_ReadOffset + 7) / 8 * 8;
    if (m_ReadOffset > m_BitsUsed)
        m_ReadOffset = m_BitsUsed;
}

bool BitStream::IgnoreBits(unsigned int bitCount)
{
    if (GetNumberOfUnreadBits() < bitCount)
        return false;
    m_ReadOffset += bitCount;
    return true;
}
} // namespace RakNet
