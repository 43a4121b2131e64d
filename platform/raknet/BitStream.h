#pragma once
// A stream of bits: most significant bit first within each byte, whole
// numbers big-endian, narrow fields from the value's low byte up, system
// addresses as the inverted IPv4 word then a big-endian port. Every read
// checks the bits that remain and answers false, consuming nothing, when
// there are too few.
#include "platform/raknet/RakNetTypes.h"
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace RakNet
{
class BitStream
{
public:
    BitStream() = default;
    // A stream over a copy of the bytes, read from the start.
    BitStream(const unsigned char* data, unsigned int lengthInBytes, bool copyData = true);

    void Reset();
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer() { m_BitsUsed = 0; }

    void WriteBit(bool bit);
    void Write0() { WriteBit(false); }
    void Write1() { WriteBit(true); }
    // The low bitCount bits of value, most significant of them first.
    void WriteBitsFromValue(uint64_t value, unsigned int bitCount);
    // Raw bits from a buffer, most significant first.
    void WriteBits(const unsigned char* input, unsigned int bitCount);
    void WriteBytes(const void* input, unsigned int byteCount);
    // A field of bitCount bits (at most 32): the value's low byte first,
    // whole bytes first, then the low bits of the next byte.
    void WriteNarrow(uint32_t value, unsigned int bitCount);
    void WriteAddress(const SystemAddress& address);
    // Our length-prefixed string (uint16 length, then the bytes); longer
    // texts are cut at maximumLength.
    void WriteString(const std::string& text, unsigned int maximumLength = 4096);
    // Another stream's written bits.
    void WriteStream(const BitStream& other);
    void AlignWriteToByteBoundary();

    template<class T>
    void Write(T value)
    {
        if constexpr (std::is_same_v<T, bool>)
            WriteBit(value);
        else if constexpr (std::is_same_v<T, float>)
        {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            WriteBitsFromValue(bits, 32);
        }
        else if constexpr (std::is_same_v<T, double>)
        {
            uint64_t bits;
            std::memcpy(&bits, &value, 8);
            WriteBitsFromValue(bits, 64);
        }
        else
        {
            static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "whole numbers only");
            WriteBitsFromValue(static_cast<uint64_t>(value), sizeof(T) * 8);
        }
    }

    bool ReadBit(bool& bit);
    bool ReadBitsToValue(uint64_t& value, unsigned int bitCount);
    bool ReadBits(unsigned char* output, unsigned int bitCount);
    bool ReadBytes(void* output, unsigned int byteCount);
    bool ReadNarrow(uint32_t& value, unsigned int bitCount);
    bool ReadAddress(SystemAddress& address);
    // Fails for a length above maximumLength or beyond the bits left.
    bool ReadString(std::string& text, unsigned int maximumLength = 4096);
    void AlignReadToByteBoundary();
    bool IgnoreBits(unsigned int bitCount);
    bool IgnoreBytes(unsigned int byteCount) { return IgnoreBits(byteCount * 8); }

    template<class T>
    bool Read(T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return ReadBit(value);
        else
        {
            uint64_t bits = 0;
            if (!ReadBitsToValue(bits, sizeof(T) * 8))
                return false;
            if constexpr (std::is_same_v<T, float>)
            {
                uint32_t narrow = static_cast<uint32_t>(bits);
                std::memcpy(&value, &narrow, 4);
            }
            else if constexpr (std::is_same_v<T, double>)
                std::memcpy(&value, &bits, 8);
            else
                value = static_cast<T>(bits);
            return true;
        }
    }

    unsigned int GetNumberOfBitsUsed() const { return m_BitsUsed; }
    unsigned int GetWriteOffset() const { return m_BitsUsed; }
    unsigned int GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    unsigned int GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(unsigned int offset) { m_ReadOffset = offset <= m_BitsUsed ? offset : m_BitsUsed; }
    unsigned int GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    const unsigned char* GetData() const { return m_Data.empty() ? nullptr : m_Data.data(); }
    unsigned char* GetData() { return m_Data.empty() ? nullptr : m_Data.data(); }

private:
    std::vector<unsigned char> m_Data;
    unsigned int m_BitsUsed = 0;
    unsigned int m_ReadOffset = 0;
};
} // namespace RakNet
