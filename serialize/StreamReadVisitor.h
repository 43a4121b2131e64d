#pragma once
#include "serialize/CachedStreamReader.h"
#include "serialize/SerializeTraits.h"
#include <cstdint>
#include <limits>

// The streamed read back ends: native byte order (StreamReadVisitor) and the
// other byte order (SwappedStreamReadVisitor, transfer flag 0x200), which
// reverses every 2-, 4- and 8-byte value after reading it. Data is always of
// the current layout here. Stored counts are unsigned and must fit in what is
// left of the object's range; an impossible count marks the data corrupted
// (reported once) and the container reads as empty.
template<bool kSwap>
class StreamReadVisitorT
{
public:
    // The swapped back end always carries transfer flag 0x200.
    StreamReadVisitorT(uint32_t flags, MemLabelIdentifier label)
        : m_Flags(kSwap ? (flags | uint32_t(kTransferSwapEndianess)) : flags), m_Label(label) {}

    uint32_t GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    CachedStreamReader& GetCachedReader() { return m_Reader; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsRemapping() const { return false; }
    bool DidReadLastField() const { return true; }
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionAtMost(int) const { return false; }
    void PushMetaFlag(uint32_t) {}
    void PopMetaFlag() {}

    // The field's name is kept while it is read: a reference read inside it
    // that names what it cannot is reported with it.
    template<class T>
    void Transfer(T& value, const char* name, uint32_t = 0)
    {
        if constexpr (std::is_same_v<T, bool>)
            ReadBool(value, name);
        else if constexpr (kIsBasicValue<T>)
            TransferData(value);
        else
        {
            const char* outer = m_FieldName;
            m_FieldName = name;
            TransferData(value);
            m_FieldName = outer;
        }
    }
    template<class T>
    void TransferWithTypeName(T& value, const char* name, const char*, uint32_t metaFlags = 0) { Transfer(value, name, metaFlags); }

    void Align() { m_Reader.Align4(); }

    void TransferTypelessDataSize(int32_t& size, const char*, uint32_t = 0)
    {
        size = int32_t(ReadCount(false));
    }
    // Copies size bytes into data, or skips them when data is null; then
    // aligns as the writer did (also after an empty blob).
    void TransferTypelessData(int32_t size, void* data)
    {
        if (size > 0)
        {
            if (data != nullptr)
                m_Reader.ReadRaw(data, size_t(size));
            else
                m_Reader.Skip(size_t(size));
        }
        m_Reader.Align4();
    }

    template<class T>
    void ReadValue(T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            ReadBool(value, m_FieldName);
        else
        {
            m_Reader.Read(value);
            if constexpr (kSwap)
                SwapEndianBytes(value);
        }
    }

    // A bool holds only 0 or 1: another stored byte is damage, and the value
    // stays as it was.
    void ReadBool(bool& value, const char* name)
    {
        uint8_t stored = 0;
        m_Reader.Read(stored);
        if (stored > 1)
            ReportDamagedStoredBool(m_Reader.GetSource(), name, stored);
        else
            value = stored != 0;
    }

    // A stored count: unsigned, at most the bytes left in the range (each
    // element takes at least one byte). A count that cannot fit, or a
    // negative signed length, is corruption: reported once, 0 taken.
    uint32_t ReadCount(bool isSigned)
    {
        uint32_t count = 0;
        ReadValue(count);
        if ((isSigned && int32_t(count) < 0) || count > m_Reader.BytesLeft())
        {
            m_Reader.ReportCorrupted();
            return 0;
        }
        return count;
    }

    template<class T>
    void TransferData(T& value)
    {
        if constexpr (kIsBasicValue<T>)
            ReadValue(value);
        else if constexpr (IsStdString<T>::value)
        {
            if (ConsumeResourceImage<T>(nullptr))
                return;
            const uint32_t length = ReadCount(true);
            value.resize(length);
            if (length != 0)
                m_Reader.ReadRaw(&value[0], length);
            m_Reader.Align4();
        }
        else if constexpr (IsDynamicArray<T>::value)
        {
            if (ConsumeResourceImage(&value))
                return;
            const uint32_t count = ReadCount(true);
            if (value.data() == nullptr)
                value.set_memory_label(m_Label);
            ResizeToExactCount(value, count);
            typedef typename T::value_type Element;
            if constexpr (!kSwap || sizeof(Element) == 1)
            {
                if constexpr (kIsBasicValue<Element> && !std::is_same_v<Element, bool>)
                {
                    if (count != 0)
                        m_Reader.ReadRaw(value.data(), size_t(count) * sizeof(Element));
                    return;
                }
            }
            for (size_t i = 0; i < count; ++i)
                TransferData(value[i]);
        }
        else if constexpr (IsStdVector<T>::value)
        {
            if (ConsumeResourceImage<T>(nullptr))
                return;
            const uint32_t count = ReadCount(false);
            ResizeToExactCount(value, count);
            typedef typename T::value_type Element;
            if constexpr (std::is_same_v<Element, bool>)
            {
                for (size_t i = 0; i < count; ++i)
                {
                    bool b = false;
                    TransferData(b);
                    value[i] = b;
                }
            }
            else
            {
                for (size_t i = 0; i < count; ++i)
                    TransferData(value[i]);
            }
        }
        else if constexpr (IsStdSet<T>::value || IsStdMap<T>::value)
        {
            if (ConsumeResourceImage<T>(nullptr))
                return;
            const uint32_t count = ReadCount(false);
            value.clear();
            typedef typename SequenceElement<T>::type Element;
            for (size_t i = 0; i < count; ++i)
            {
                Element element{};
                TransferData(element);
                value.insert(std::move(element));
            }
        }
        else if constexpr (IsStdPair<T>::value)
        {
            TransferData(value.first);
            TransferData(value.second);
        }
        else if constexpr (IsPPtr<T>::value)
        {
            SerializedPPtr stored;
            int32_t fileID = 0;
            int64_t pathID = 0;
            ReadValue(fileID);
            ReadValue(pathID);
            stored.m_FileID = fileID;
            stored.m_PathID = pathID;
            value.SetInstanceID(SerializedPPtrToInstanceIDOfClass(stored, m_Flags, PPtrTargetClassID<T>::value, m_FieldName));
        }
        else
            value.Transfer(*this);
    }

private:
    // An array read while a resource image is active takes (count, offset)
    // instead of its elements and clears the active image. A byte array
    // points into the image when the range lies inside it and is left empty
    // otherwise; other containers keep their contents.
    template<class T>
    bool ConsumeResourceImage(T* byteArray)
    {
        if (m_Reader.GetActiveResourceImage() == nullptr)
            return false;
        uint32_t count = 0;
        uint32_t offset = 0;
        ReadValue(count);
        ReadValue(offset);
        if constexpr (IsDynamicArray<T>::value)
        {
            typedef typename T::value_type Element;
            const uint64_t bytes = uint64_t(count) * sizeof(Element);
            uint8_t* pointer = m_Reader.GetResourceImagePointer(offset, size_t(bytes));
            if (pointer != nullptr && reinterpret_cast<uintptr_t>(pointer) % alignof(Element) == 0)
                byteArray->assign_external(reinterpret_cast<Element*>(pointer), reinterpret_cast<Element*>(pointer) + count);
            else
                byteArray->clear_dealloc();
        }
        else
            m_Reader.GetResourceImagePointer(offset, count);
        m_Reader.SetActiveResourceImage(nullptr);
        return true;
    }

    uint32_t m_Flags;
    void* m_UserData = nullptr;
    MemLabelIdentifier m_Label;
    CachedStreamReader m_Reader;
    const char* m_FieldName = "";
};

typedef StreamReadVisitorT<false> StreamReadVisitor;
typedef StreamReadVisitorT<true> SwappedStreamReadVisitor;

// The shared forms of the swapped reads at the cursor: read, then reverse
// the value's bytes.
inline void SwappedStreamReadUInt16(SwappedStreamReadVisitor& transfer, uint16_t* value) { transfer.ReadValue(*value); }
inline void CachedStreamReadSwappedInt16(SwappedStreamReadVisitor& transfer, int16_t* value) { transfer.ReadValue(*value); }
inline void SwappedStreamReadInt32(SwappedStreamReadVisitor& transfer, int32_t* value) { transfer.ReadValue(*value); }
inline void SwappedStreamReadUInt32(SwappedStreamReadVisitor& transfer, uint32_t* value) { transfer.ReadValue(*value); }
inline void SwappedStreamReadFloat(SwappedStreamReadVisitor& transfer, float* value) { transfer.ReadValue(*value); }
inline void SwappedStreamReadUInt64(SwappedStreamReadVisitor& transfer, uint64_t* value) { transfer.ReadValue(*value); }
// Alignment and the bulk read of the read back ends.
inline void StreamAlign(StreamReadVisitor& transfer) { transfer.Align(); }
inline void SwappedStreamAlign(SwappedStreamReadVisitor& transfer) { transfer.Align(); }
inline void StreamReadDirect(StreamReadVisitor& transfer, void* destination, size_t size) { transfer.GetCachedReader().ReadRaw(destination, size); }
