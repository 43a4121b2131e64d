#include "render/mesh/PackedBitVector.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Writes items of a fixed bit size into a zeroed byte array.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* bytes) : m_Bytes(bytes) {}
    void Write(uint32_t value, uint32_t bits)
    {
        for (uint32_t done = 0; done < bits;)
        {
            const uint32_t bitInByte = uint32_t(m_Position & 7);
            const uint32_t take = std::min(8 - bitInByte, bits - done);
            const uint32_t part = (value >> done) & ((1u << take) - 1);
            m_Bytes[m_Position >> 3] = uint8_t(m_Bytes[m_Position >> 3] | (part << bitInByte));
            m_Position += take;
            done += take;
        }
    }

private:
    uint8_t* m_Bytes;
    uint64_t m_Position = 0;
};

// Reads the item of bits bits that starts at bit position (the caller keeps
// the item inside the bytes).
uint32_t ReadBits(const uint8_t* bytes, uint64_t position, uint32_t bits)
{
    uint32_t value = 0;
    for (uint32_t done = 0; done < bits;)
    {
        const uint32_t bitInByte = uint32_t(position & 7);
        const uint32_t take = std::min(8 - bitInByte, bits - done);
        const uint32_t part = (uint32_t(bytes[position >> 3]) >> bitInByte) & ((1u << take) - 1);
        value |= part << done;
        position += take;
        done += take;
    }
    return value;
}

// The items of bitSize bits that lie whole inside byteCount bytes, at most count.
uint32_t WholeItems(uint32_t count, uint32_t bitSize, size_t byteCount)
{
    if (bitSize == 0)
        return count;
    if (bitSize > 32)
        return 0;
    return uint32_t(std::min<uint64_t>(count, uint64_t(byteCount) * 8 / bitSize));
}

uint32_t MaxCode(uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// Bit length of the value: 0 for 0, 32 for 2^31 and above.
uint32_t BitLength(uint32_t value)
{
    uint32_t bits = 0;
    while (bits < 32 && (value >> bits) != 0)
        ++bits;
    return bits;
}

template<class T>
void PackIntsImpl(PackedBitVectorInt& vector, const T* data, int count)
{
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, data[i]);
    vector.m_NumItems = uint32_t(std::max(count, 0));
    vector.m_BitSize = uint8_t(BitLength(largest));
    vector.m_Data.clear();
    vector.m_Data.resize_initialized(size_t(PackedBitBytes(vector.m_NumItems, vector.m_BitSize)), 0);
    BitWriter writer(vector.m_Data.data());
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        writer.Write(data[i], vector.m_BitSize);
}

template<class T>
void UnpackIntsImpl(const PackedBitVectorInt& vector, T* out)
{
    const uint32_t readable = vector.ReadableItems();
    for (uint32_t i = 0; i < readable; ++i)
        out[i] = T(vector.GetItem(i));
    for (uint32_t i = readable; i < vector.m_NumItems; ++i)
        out[i] = 0;
}
} // namespace

// Float form -------------------------------------------------------------------

void PackedBitVectorFloat::Clear()
{
    m_NumItems = 0;
    m_Range = 0.0f;
    m_Start = 0.0f;
    m_Data.clear_dealloc();
    m_BitSize = 0;
}

void PackedBitVectorFloat::PackFloats(const float* data, int floatsPerRecord, int stride, int records, int bitSize,
                                      bool widen)
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(data);
    auto valueAt = [&](int record, int component) {
        float value;
        std::memcpy(&value, base + size_t(record) * size_t(stride) + size_t(component) * sizeof(float), sizeof(float));
        return value;
    };
    float smallest = INFINITY;
    float largest = -INFINITY;
    for (int r = 0; r < records; ++r)
        for (int c = 0; c < floatsPerRecord; ++c)
        {
            const float value = valueAt(r, c);
            smallest = std::min(smallest, value);
            largest = std::max(largest, value);
        }
    const uint32_t count = uint32_t(std::max(records, 0)) * uint32_t(std::max(floatsPerRecord, 0));
    m_NumItems = count;
    m_Data.clear();
    if (count == 0)
    {
        m_Range = 0.0f;
        m_Start = 0.0f;
        m_BitSize = 0;
        return;
    }
    m_Range = largest - smallest;
    m_Start = smallest;
    int bits = bitSize;
    // Widening follows the range; the count stays within 1-32 so that the
    // stored bit size and the byte array always agree.
    if (widen && m_Range > 0.0f)
        bits = std::clamp(bits + int(std::ceil(std::log2(m_Range))), 1, 32);
    bits = std::clamp(bits, 0, 32);
    if (!(m_Range > 0.0f))
        bits = 0;
    m_BitSize = uint8_t(bits);
    if (bits == 0)
        return;
    m_Data.resize_initialized(size_t(PackedBitBytes(count, m_BitSize)), 0);
    BitWriter writer(m_Data.data());
    const float scale = 1.0f / m_Range;
    const float maxCode = float(MaxCode(m_BitSize));
    for (int r = 0; r < records; ++r)
        for (int c = 0; c < floatsPerRecord; ++c)
        {
            const float t = std::clamp((valueAt(r, c) - m_Start) * scale, 0.0f, 1.0f);
            const float code = maxCode * t + 0.5f;
            // Clamped: 2^32 - 1 in single precision rounds up to 2^32.
            writer.Write(code >= 4294967295.0f ? 0xFFFFFFFFu : uint32_t(code), m_BitSize);
        }
}

void PackedBitVectorFloat::UnpackFloats(float* out, int floatsPerRecord, int stride, int firstItem, int records) const
{
    if (floatsPerRecord <= 0 || firstItem < 0)
        return;
    const uint32_t readable = WholeItems(m_NumItems, m_BitSize, m_Data.size());
    if (uint32_t(firstItem) >= readable)
        return;
    uint64_t available = (readable - uint32_t(firstItem)) / uint32_t(floatsPerRecord);
    const uint64_t wanted = records < 0 ? available : std::min<uint64_t>(available, uint64_t(records));
    const double step = m_BitSize == 0 ? double(m_Range) : double(m_Range) / double(MaxCode(m_BitSize));
    uint64_t position = uint64_t(firstItem) * m_BitSize;
    uint8_t* base = reinterpret_cast<uint8_t*>(out);
    for (uint64_t r = 0; r < wanted; ++r)
        for (int c = 0; c < floatsPerRecord; ++c)
        {
            const uint32_t code = m_BitSize == 0 ? 0 : ReadBits(m_Data.data(), position, m_BitSize);
            position += m_BitSize;
            const float value = float(step * double(code) + double(m_Start));
            std::memcpy(base + r * uint64_t(stride) + uint64_t(c) * sizeof(float), &value, sizeof(float));
        }
}

// Integer form -----------------------------------------------------------------

void PackedBitVectorInt::Clear()
{
    m_NumItems = 0;
    m_Data.clear_dealloc();
    m_BitSize = 0;
}

void PackedBitVectorInt::PackInts(const uint32_t* data, int count) { PackIntsImpl(*this, data, count); }
void PackedBitVectorInt::PackInts(const uint16_t* data, int count) { PackIntsImpl(*this, data, count); }
void PackedBitVectorInt::UnpackInts(uint32_t* out) const { UnpackIntsImpl(*this, out); }
void PackedBitVectorInt::UnpackInts(uint16_t* out) const { UnpackIntsImpl(*this, out); }

uint32_t PackedBitVectorInt::ReadableItems() const { return WholeItems(m_NumItems, m_BitSize, m_Data.size()); }

uint32_t PackedBitVectorInt::GetItem(uint32_t index) const
{
    if (m_BitSize == 0)
        return 0;
    return ReadBits(m_Data.data(), uint64_t(index) * m_BitSize, m_BitSize) & MaxCode(m_BitSize);
}

// Quaternion form --------------------------------------------------------------

namespace
{
uint32_t QuatComponentBits(int component, int largest) { return component == (largest + 1) % 4 ? 9 : 10; }
} // namespace

void PackedBitVectorQuat::PackQuats(const Quaternionf* data, int count)
{
    m_NumItems = uint32_t(std::max(count, 0));
    m_Data.clear();
    m_Data.resize_initialized(size_t(m_NumItems) * 4, 0);
    BitWriter writer(m_Data.data());
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const float q[4] = {data[i].x, data[i].y, data[i].z, data[i].w};
        int largest = 0;
        for (int c = 1; c < 4; ++c)
            if (std::fabs(q[c]) > std::fabs(q[largest]))
                largest = c;
        writer.Write(uint32_t(largest) | (q[largest] < 0.0f ? 4u : 0u), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const uint32_t bits = QuatComponentBits(c, largest);
            const float t = std::clamp((q[c] + 1.0f) * 0.5f, 0.0f, 1.0f);
            writer.Write(uint32_t(t * float(MaxCode(bits))), bits);
        }
    }
}

uint32_t PackedBitVectorQuat::ReadableItems() const
{
    return uint32_t(std::min<uint64_t>(m_NumItems, m_Data.size() / 4));
}

uint32_t PackedBitVectorQuat::UnpackQuats(Quaternionf* out, uint32_t maxCount) const
{
    const uint32_t readable = std::min(ReadableItems(), maxCount);
    uint64_t position = 0;
    for (uint32_t i = 0; i < readable; ++i)
    {
        const uint32_t index = ReadBits(m_Data.data(), position, 3);
        position += 3;
        const int largest = int(index & 3);
        double q[4] = {0, 0, 0, 0};
        double sum = 0.0;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const uint32_t bits = QuatComponentBits(c, largest);
            const uint32_t code = ReadBits(m_Data.data(), position, bits);
            position += bits;
            q[c] = double(code) / (double(MaxCode(bits)) / 2.0) - 1.0;
            sum += q[c] * q[c];
        }
        q[largest] = std::sqrt(std::max(0.0, 1.0 - sum));
        if ((index & 4) != 0)
            q[largest] = -q[largest];
        out[i] = Quaternionf{float(q[0]), float(q[1]), float(q[2]), float(q[3])};
    }
    return readable;
}
