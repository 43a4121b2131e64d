#pragma once
// Serialized files in tests: an object class with many field kinds, a
// fixture with a file system and the asynchronous read manager, and the
// reader over bytes written to a temporary file.
#include "SerializeTestSupport.h"
#include "files/AsyncReadManager.h"
#include "files/FileSystem.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/SerializedFile.h"
#include "serialize/SerializedFileWriter.h"
#include "tests/support/TempFolder.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace serializetest
{
// A class ID no engine class has (so the object is not producible by class).
enum { kFieldKindsClassID = 299 };

// An object with references first, then basic values, text and containers;
// with m_WriteExtra its stored form carries one more int at the end.
class FieldKinds : public Object
{
public:
    FieldKinds() : Object(kMemBaseObject, kCreateObjectDefault)
    {
        const uint16_t shorts[3] = {1, 0xFFFF, 0x1234};
        m_Shorts.assign(shorts, shorts + 3);
    }
    static const char* GetClassStringStatic() { return "FieldKinds"; }
    int GetClassID() const override { return m_ClassID; }

    PPtr<Object> m_Own;
    PPtr<Object> m_External;
    PPtr<Object> m_Stray;
    bool m_Flag = true;
    uint8_t m_Byte = 200;
    int16_t m_Short = -12345;
    int32_t m_Int = 0x12345678;
    int64_t m_Long = -0x123456789ABLL;
    float m_Float = 1.25f;
    double m_Double = -3.5e100;
    std::string m_Text = "field kinds";
    std::vector<int32_t> m_Values{1, -2, 3, 0x7FFFFFFF};
    std::vector<std::string> m_Names{"a", "", "bcdef"};
    std::map<std::string, int32_t> m_Table{{"x", 1}, {"yy", -2}};
    dynamic_array<uint16_t> m_Shorts{kMemTempAlloc};

    int m_ClassID = kFieldKindsClassID;
    bool m_WriteExtra = false;

    template<class T>
    void Transfer(T& transfer)
    {
        Object::Transfer(transfer);
        transfer.Transfer(m_Own, "m_Own");
        transfer.Transfer(m_External, "m_External");
        transfer.Transfer(m_Stray, "m_Stray");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Byte, "m_Byte");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_Long, "m_Long");
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Double, "m_Double");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Shorts, "m_Shorts");
        transfer.Align();
        if (m_WriteExtra)
        {
            int32_t extra = 77;
            transfer.Transfer(extra, "m_Extra");
        }
    }
    QUARN_DECLARE_OBJECT_TRANSFERS

    bool SameFields(const FieldKinds& o) const
    {
        return m_Flag == o.m_Flag && m_Byte == o.m_Byte && m_Short == o.m_Short && m_Int == o.m_Int && m_Long == o.m_Long &&
               m_Float == o.m_Float && m_Double == o.m_Double && m_Text == o.m_Text && m_Values == o.m_Values &&
               m_Names == o.m_Names && m_Table == o.m_Table &&
               std::vector<uint16_t>(m_Shorts.begin(), m_Shorts.end()) == std::vector<uint16_t>(o.m_Shorts.begin(), o.m_Shorts.end());
    }
};

struct ReaderRelease
{
    void operator()(SerializedFileReader* reader) const { reader->Release(); }
};
using ReaderPtr = std::unique_ptr<SerializedFileReader, ReaderRelease>;

inline uint32_t ReadBigU32(const Bytes& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}
inline void PutBigU32(Bytes& b, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}
template<class T>
T ReadLittle(const Bytes& b, size_t at)
{
    T value;
    std::memcpy(&value, b.data() + at, sizeof(T));
    return value;
}
inline void PutLittleU32(Bytes& b, size_t at, uint32_t value) { std::memcpy(b.data() + at, &value, 4); }
inline void PutLittleU16(Bytes& b, size_t at, uint16_t value) { std::memcpy(b.data() + at, &value, 2); }

class SerializedFileTestBase : public SerializeTest
{
protected:
    void SetUp() override
    {
        SerializeTest::SetUp();
        CreateFileSystem();
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        DestroyAsyncReadManager();
        DestroyFileSystem();
        SerializeTest::TearDown();
    }

    FieldKinds* MakeFieldKinds()
    {
        FieldKinds* object = new FieldKinds();
        object->AssignNewInstanceID();
        Track(object);
        return object;
    }

    // Writes the bytes to a fresh file and opens it; the result is kept in
    // m_LastResult and the reader's reason for a refusal in m_LastRefusal
    // (the reader is released at once when it is not success, as the
    // persistent manager does).
    ReaderPtr Open(const Bytes& bytes, uint32_t flags = 0, uint32_t baseOffset = 0, int64_t length = -1)
    {
        m_LastPath = m_Folder / ("file" + std::to_string(m_FileCount++));
        WriteBufferToFile(bytes.data(), bytes.size(), m_LastPath);
        SerializedFileReader* reader = new SerializedFileReader();
        m_LastResult = reader->InitializeRead(m_LastPath.c_str(), ResourceImageGroup(), kSerializedFileCacheBlockSize, flags,
                                              baseOffset, length);
        m_LastRefusal = reader->GetRefusalReason();
        if (m_LastResult != kSerializedFileLoadSuccess)
        {
            reader->Release();
            return ReaderPtr();
        }
        return ReaderPtr(reader);
    }

    TempFolder m_Folder;
    std::string m_LastPath;
    int m_LastResult = 0;
    std::string m_LastRefusal;
    int m_FileCount = 0;
};
} // namespace serializetest
