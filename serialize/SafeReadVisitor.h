#pragma once
#include "core/memory/LabelledAllocator.h"
#include "serialize/CachedStreamReader.h"
#include "serialize/SerializeTraits.h"
#include "serialize/TypeTree.h"
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>

class SafeReadVisitor;

// Reads the stored value of the current field and stores it converted into
// the destination. Answers true.
typedef bool (*ConversionFunction)(void* destination, SafeReadVisitor& visitor);

// Allowed old field names: (type name, new field name) -> old names.
class NameConversionTable
{
public:
    typedef std::set<std::string> NameSet;
    void Register(const char* typeName, const char* oldName, const char* newName);
    const NameSet* Find(const char* typeName, const char* newName) const;
    void Clear() { m_Map.clear(); }

private:
    std::map<std::pair<std::string, std::string>, NameSet> m_Map;
};

// The global table (created at start-up, destroyed at clean-up; created on
// first use when asked before).
NameConversionTable& GetNameConversionTable();
void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName);
const NameConversionTable::NameSet* FindNameConversion(const NameConversionTable* table, const char* typeName, const char* newName);

// Type converters keyed (stored type, requested type).
void RegisterTypeConverter(const char* storedType, const char* requestedType, ConversionFunction converter);
ConversionFunction FindTypeConverter(const char* storedType, const char* requestedType);
void ClearTypeConverters();
// The 75 built-in converters: float/double, int to float, and between the
// integer types.
void RegisterBuiltinTypeConverters();

// The safe read back end: the class's Transfer drives the read; each field is
// found by name among the children of the stored node, its position computed
// by walking the stored layout over the data. Absent fields keep their
// values; a stored field of another type goes through a converter.
class SafeReadVisitor
{
public:
    enum { kAbsent = 0, kFound = 1, kFoundFixedSize = 2, kFoundOtherType = -1 };

    struct FieldEntry
    {
        TypeTreeCursor node;
        std::string requestedType;
        int64_t bytePosition;
        int version;
        int64_t cachedBytePosition;
        TypeTreeCursor cachedChild;
    };
    struct ArrayEntry
    {
        int index;
        int64_t cachedPosition;
        int cachedIndex;
    };

    SafeReadVisitor() {}
    ~SafeReadVisitor();

    // The stored root, where the object's data begins, its stored size.
    void Init(const TypeTreeCursor& oldBaseType, int64_t basePosition, int64_t byteSize, uint32_t flags, MemLabelIdentifier label);
    CachedStreamReader& GetCachedReader() { return m_Reader; }
    // Whether the object's data holds the whole stored layout: the stored
    // root walked from the base position (its array counts read) ends within
    // the stored size. A count that cannot fit is reported as corrupted data.
    // Moves the reader's cursor: for a visitor of its own, before or instead
    // of a read. With walked given, it takes the bytes the layout spans from
    // the base position (what a whole object's data holds exactly).
    bool StoredLayoutFits(int64_t* walked = nullptr);
    void SetNameConversionTable(const NameConversionTable* table) { m_LocalConversion = table; }

    uint32_t GetFlags() const { return m_Flags; }
    // The compound field being read ("" at the root).
    const char* GetFieldName() const { return m_FieldName; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }
    bool IsSwapping() const { return (m_Flags & kTransferSwapEndianess) != 0; }

    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsRemapping() const { return false; }
    bool DidReadLastField() const { return m_DidRead; }
    void SetVersion(int version) { if (!m_Fields.empty()) m_Fields.back().version = version; }
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool IsVersionAtMost(int version) const;
    void Align() {}
    void PushMetaFlag(uint32_t) {}
    void PopMetaFlag() {}

    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, bool allowAnyType);
    void EndTransfer();
    int BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();

    void TransferTypelessDataSize(int32_t& size, const char* name, uint32_t = 0);
    void TransferTypelessData(int32_t size, void* destination);

    // The current field's stored node and position.
    FieldEntry& CurrentField() { return m_Fields.back(); }
    bool HasCurrentField() const { return !m_Fields.empty(); }
    // The stored name of the field being read (the outer field's while a
    // compound field's children are).
    const char* CurrentFieldName() const { return m_Fields.empty() ? m_FieldName : m_Fields.back().node.Name(); }
    int64_t GetCurrentPosition() const { return m_Fields.empty() ? m_BasePosition : m_Fields.back().bytePosition; }
    ArrayEntry* CurrentArray() { return m_Arrays.empty() ? nullptr : &m_Arrays.back(); }
    // Moves the current field to another position (arrays of fixed-size
    // elements), so that its children are matched from there.
    void SetCurrentPosition(int64_t position);

    // Reads a value of the stored width at the current field's position.
    template<class T>
    void ReadCurrent(T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // A bool holds only 0 or 1: another stored byte is damage, and
            // the value stays as it was.
            uint8_t stored = 0;
            m_Reader.ReadAt(stored, GetCurrentPosition());
            if (stored > 1)
                ReportDamagedStoredBool(m_Reader.GetSource(), CurrentFieldName(), stored);
            else
                value = stored != 0;
        }
        else
        {
            m_Reader.ReadAt(value, GetCurrentPosition());
            if (IsSwapping())
                SwapEndianBytes(value);
        }
    }

    template<class T>
    void Transfer(T& value, const char* name, uint32_t metaFlags = 0)
    {
        const std::string typeName = SerializeTypeName<T>();
        TransferWithTypeName(value, name, typeName.c_str(), metaFlags);
    }

    // While set, compound fields (everything but numbers and strings) are
    // found by name alone, whatever type name the stored tree gives them;
    // classes whose stored compound types changed name set it around their
    // transfer. Answers the previous value.
    // While set (a script class's name), the fields read are a script's:
    // one that a stored layout of the version read lacks is named as the
    // behaviour's m_Script, whose class may not be the one the data holds.
    // Answers the previous name.
    const char* SetScriptClassRead(const char* className)
    {
        const char* previous = m_ScriptClassRead;
        m_ScriptClassRead = className;
        return previous;
    }

    bool SetMatchCompoundFieldsByName(bool match)
    {
        const bool previous = m_MatchCompoundByName;
        m_MatchCompoundByName = match;
        return previous;
    }

    template<class T>
    void TransferWithTypeName(T& value, const char* name, const char* typeName, uint32_t = 0)
    {
        ConversionFunction converter = nullptr;
        const bool compound = !kIsBasicValue<T> && !IsStdString<T>::value;
        const int result = BeginTransfer(name, typeName, &converter, IsStdPair<T>::value || (compound && m_MatchCompoundByName));
        if (result == kAbsent)
            return;
        // A compound field's name is kept while it is read: a reference read
        // inside it that names what it cannot is reported with it.
        const char* outer = m_FieldName;
        if constexpr (compound)
            m_FieldName = name;
        if (result > 0)
            TransferData(value);
        else if (converter != nullptr)
            converter(&value, *this);
        m_FieldName = outer;
        EndTransfer();
    }

    template<class T>
    void TransferData(T& value)
    {
        if constexpr (kIsBasicValue<T>)
            ReadCurrent(value);
        else if constexpr (IsStdString<T>::value)
            SafeReadString(value);
        else if constexpr (IsStdVector<T>::value || IsDynamicArray<T>::value)
            SafeReadSequence(value);
        else if constexpr (IsStdSet<T>::value || IsStdMap<T>::value)
            SafeReadSet(value);
        else if constexpr (IsStdPair<T>::value)
        {
            Transfer(value.first, "first");
            Transfer(value.second, "second");
        }
        else if constexpr (IsPPtr<T>::value)
            SafeReadPPtr(value);
        else
            value.Transfer(*this);
    }

private:
    bool m_MatchCompoundByName = false;
    const char* m_ScriptClassRead = nullptr;
    // Adds a stored node's data size to the position (reads array counts).
    int64_t Walk(const TypeTreeCursor& node, int64_t position);
    // A stored count at a position, bounded by what is left of the data.
    uint32_t ReadStoredCount(int64_t position);
    bool IsNameMatch(const char* storedName, const char* name, const std::string& enclosingType) const;
    // A field the reader asks for that a stored layout of the version read
    // lacks (no stored type: no node of its name) or stores as a type that
    // converts to nothing: that version's layout holds it, so the type tree
    // is damaged, and the field reads as its default. Bytes of a file are
    // named as damage of the file, field by field.
    void ReportFieldLostFromLayout(const char* name, const char* requestedType, const char* storedType);

    void SafeReadString(std::string& value);

    // Reads the elements of an opened array: fixed-size elements by computed
    // positions, others one by one.
    template<class Container, class Element>
    void ReadElements(Container& container, size_t count, Element* (*at)(Container&, size_t))
    {
        if (count == 0)
            return;
        const std::string typeName = SerializeTypeName<Element>();
        const bool anyType = IsStdPair<Element>::value ||
                             (m_MatchCompoundByName && !kIsBasicValue<Element> && !IsStdString<Element>::value);
        ConversionFunction converter = nullptr;
        const int probe = BeginTransfer("data", typeName.c_str(), &converter, anyType);
        if (probe == kFoundFixedSize)
        {
            const int64_t first = GetCurrentPosition();
            const int64_t size = CurrentField().node.ByteSize();
            for (size_t i = 0; i < count; ++i)
            {
                SetCurrentPosition(first + int64_t(i) * size);
                TransferData(*at(container, i));
            }
            EndTransfer();
            return;
        }
        if (probe != kAbsent)
            EndTransfer();
        if (ArrayEntry* array = CurrentArray())
            array->index = 0;
        for (size_t i = 0; i < count; ++i)
        {
            converter = nullptr;
            const int result = BeginTransfer("data", typeName.c_str(), &converter, anyType);
            if (result == kAbsent)
                continue;
            if (result > 0)
                TransferData(*at(container, i));
            else if (converter != nullptr)
                converter(at(container, i), *this);
            EndTransfer();
        }
    }

    template<class T>
    void SafeReadSequence(T& value)
    {
        int32_t size = int32_t(value.size());
        if (BeginArrayTransfer("Array", "Array", size) == kAbsent)
            return;
        const size_t count = size_t(uint32_t(size));
        if constexpr (IsDynamicArray<T>::value)
            if (value.data() == nullptr)
                value.set_memory_label(m_Label);
        ResizeToExactCount(value, count);
        typedef typename T::value_type Element;
        if constexpr (IsStdVector<T>::value && std::is_same_v<Element, bool>)
        {
            std::vector<uint8_t> bytes(count);
            for (size_t i = 0; i < count; ++i)
                bytes[i] = value[i];
            ReadElements<std::vector<uint8_t>, uint8_t>(bytes, count, [](std::vector<uint8_t>& c, size_t i) { return &c[i]; });
            for (size_t i = 0; i < count; ++i)
                value[i] = bytes[i] != 0;
        }
        else
            ReadElements<T, Element>(value, count, [](T& c, size_t i) { return &c[i]; });
        EndArrayTransfer();
    }

    template<class T>
    void SafeReadSet(T& value)
    {
        int32_t size = int32_t(value.size());
        if (BeginArrayTransfer("Array", "Array", size) == kAbsent)
            return;
        typedef typename SequenceElement<T>::type Element;
        std::vector<Element> elements(static_cast<size_t>(static_cast<uint32_t>(size)));
        ReadElements<std::vector<Element>, Element>(elements, elements.size(), [](std::vector<Element>& c, size_t i) { return &c[i]; });
        value.clear();
        for (Element& element : elements)
            value.insert(std::move(element));
        EndArrayTransfer();
    }

    template<class T>
    void SafeReadPPtr(T& value)
    {
        const bool serializedFile = (m_Flags & kTransferSerializedFile) != 0;
        SerializedPPtr stored;
        stored.m_FileID = serializedFile ? 0 : value.GetInstanceID();
        stored.m_PathID = 0;
        int32_t fileID = stored.m_FileID;
        int64_t pathID = 0;
        Transfer(fileID, "m_FileID", 0x1);
        Transfer(pathID, "m_PathID", 0x1);
        stored.m_FileID = fileID;
        stored.m_PathID = pathID;
        value.SetInstanceID(SerializedPPtrToInstanceIDOfClass(stored, m_Flags, PPtrTargetClassID<T>::value, m_FieldName));
    }

    uint32_t m_Flags = 0;
    const char* m_FieldName = "";
    void* m_UserData = nullptr;
    MemLabelIdentifier m_Label = 0;
    CachedStreamReader m_Reader;
    int64_t m_BasePosition = 0;
    int64_t m_ByteSize = 0;
    TypeTreeCursor m_OldBaseType;
    std::deque<FieldEntry> m_Fields;
    std::deque<ArrayEntry> m_Arrays;
    bool m_DidRead = false;
    const NameConversionTable* m_LocalConversion = nullptr;
};

// For its lifetime, compound values are matched by name, whatever their
// stored type name; the previous setting comes back afterwards.
class SafeReadMatchByName
{
public:
    explicit SafeReadMatchByName(SafeReadVisitor& visitor)
        : m_Visitor(visitor), m_Previous(visitor.SetMatchCompoundFieldsByName(true))
    {
    }
    ~SafeReadMatchByName() { m_Visitor.SetMatchCompoundFieldsByName(m_Previous); }
    SafeReadMatchByName(const SafeReadMatchByName&) = delete;
    SafeReadMatchByName& operator=(const SafeReadMatchByName&) = delete;

private:
    SafeReadVisitor& m_Visitor;
    bool m_Previous;
};
