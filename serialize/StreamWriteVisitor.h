#pragma once
#include "serialize/CachedStreamReader.h"
#include "serialize/SerializeTraits.h"
#include <cstdint>

// The streamed write back end: every value with its natural size, in native
// byte order, or reversed under transfer flag 0x200 (data for a file of the
// other byte order, as the swapped read expects it); padding only where the
// Transfer function aligns (strings and typeless data align inside their own
// transfers).
class StreamWriteVisitor
{
public:
    explicit StreamWriteVisitor(uint32_t flags) : m_Flags(flags), m_Swap((flags & kTransferSwapEndianess) != 0) {}

    uint32_t GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    CachedStreamWriter& GetCachedWriter() { return m_Writer; }

    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsRemapping() const { return false; }
    bool DidReadLastField() const { return false; }
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionAtMost(int) const { return false; }
    void PushMetaFlag(uint32_t) {}
    void PopMetaFlag() {}

    template<class T>
    void Transfer(T& value, const char*, uint32_t = 0) { TransferData(value); }
    template<class T>
    void TransferWithTypeName(T& value, const char*, const char*, uint32_t = 0) { TransferData(value); }

    void Align() { m_Writer.Align4(); }

    void TransferTypelessDataSize(int32_t& size, const char*, uint32_t = 0) { WriteValue(size); }
    void TransferTypelessData(int32_t size, const void* data)
    {
        if (size > 0 && data != nullptr)
            m_Writer.WriteRaw(data, size_t(size));
        m_Writer.Align4();
    }

    template<class T>
    void WriteValue(T value)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        m_Writer.Write(value);
    }

    template<class T>
    void TransferData(T& value)
    {
        if constexpr (kIsBasicValue<T>)
            WriteValue(value);
        else if constexpr (IsStdString<T>::value)
        {
            WriteValue(int32_t(value.size()));
            for (char c : value)
                CachedStreamWriteChar(m_Writer, &c);
            m_Writer.Align4();
        }
        else if constexpr (IsStdMap<T>::value)
        {
            WriteValue(int32_t(value.size()));
            for (auto& entry : value)
            {
                TransferData(const_cast<typename T::key_type&>(entry.first));
                TransferData(entry.second);
            }
        }
        else if constexpr (kIsSequence<T>)
        {
            WriteValue(int32_t(value.size()));
            typedef typename SequenceElement<T>::type Element;
            if constexpr (IsStdVector<T>::value && std::is_same_v<Element, bool>)
            {
                for (bool b : value)
                    TransferData(b);
            }
            else
            {
                for (auto& element : value)
                    TransferData(const_cast<Element&>(element));
            }
        }
        else if constexpr (IsStdPair<T>::value)
        {
            TransferData(value.first);
            TransferData(value.second);
        }
        else if constexpr (IsPPtr<T>::value)
        {
            const SerializedPPtr stored = InstanceIDToSerializedPPtr(value.GetInstanceID(), m_Flags);
            WriteValue(int32_t(stored.m_FileID));
            WriteValue(int64_t(stored.m_PathID));
        }
        else
            value.Transfer(*this);
    }

private:
    uint32_t m_Flags;
    bool m_Swap;
    void* m_UserData = nullptr;
    CachedStreamWriter m_Writer;
};

inline void StreamWriteAlign(StreamWriteVisitor& transfer) { transfer.Align(); }
