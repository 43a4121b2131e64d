/*
 * Reads an object from stored bytes laid out by a type tree, finding each requested field by name
 * instead of by order, so that data of another layout can still be read. BeginTransfer looks for
 * the name among the children of the innermost open field, gets its byte position with Walk and
 * pushes it on m_Fields; EndTransfer pops it again. An array also has an entry in m_Arrays that
 * counts its elements. Renamed fields are matched through the name conversion tables, and changed
 * types go through registered converters, which read whichever field is open.
 */
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/InitializeAndCleanup.h"
#include "platform/ios/ShownText.h"
#include "serialize/StoredValueChecks.h"
#include <climits>
#include <cstring>

namespace
{
// Positions past this are out of every range; walking saturates here so
// that sizes from a damaged tree cannot overflow.
const int64_t kPositionLimit = int64_t(1) << 62;

// Compares with the room left before adding, so the sum cannot overflow for a position from 0 up.
// A position that has reached the limit stays there, which lets loops test for it.
int64_t AddPosition(int64_t position, uint64_t amount)
{
    if (position >= kPositionLimit || amount >= uint64_t(kPositionLimit - position))
        return kPositionLimit;
    return position + int64_t(amount);
}

NameConversionTable* gNameConversion = nullptr;

void CreateNameConversionTable(void*)
{
    // Names can be registered through GetNameConversionTable before the callback runs; the check
    // keeps that table and its names.
    if (gNameConversion == nullptr)
        gNameConversion = QuarnNew<NameConversionTable>(kMemSerialization);
}

void DestroyNameConversionTable(void*)
{
    QuarnDelete(gNameConversion, kMemSerialization);
    // Null again, so that lookups find no renames after cleanup and a later initialize builds a
    // new table.
    gNameConversion = nullptr;
}

struct NameConversionRegistration
{
    NameConversionRegistration() { RegisterInitializeAndCleanupCallbacks(CreateNameConversionTable, DestroyNameConversionTable, 0, nullptr); }
} gNameConversionRegistration;

typedef std::map<std::pair<std::string, std::string>, ConversionFunction> ConverterMap;

ConverterMap& GetConverters()
{
    // Built on first use, so a static constructor of another file can register a converter
    // whatever order they run in.
    static ConverterMap converters;
    return converters;
}
} // namespace

void NameConversionTable::Register(const char* typeName, const char* oldName, const char* newName)
{
    // Keyed by the new name, because a read starts from the name the code asks for; several old
    // names can share one set. typeName is the type that encloses the field, not the field's own.
    m_Map[std::make_pair(std::string(typeName), std::string(newName))].insert(oldName);
}

const NameConversionTable::NameSet* NameConversionTable::Find(const char* typeName, const char* newName) const
{
    std::map<std::pair<std::string, std::string>, NameSet>::const_iterator it = m_Map.find(std::make_pair(std::string(typeName), std::string(newName)));
    return it != m_Map.end() ? &it->second : nullptr;
}

NameConversionTable& GetNameConversionTable()
{
    CreateNameConversionTable(nullptr);
    return *gNameConversion;
}

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    GetNameConversionTable().Register(typeName, oldName, newName);
}

const NameConversionTable::NameSet* FindNameConversion(const NameConversionTable* table, const char* typeName, const char* newName)
{
    return table != nullptr ? table->Find(typeName, newName) : nullptr;
}

void RegisterTypeConverter(const char* storedType, const char* requestedType, ConversionFunction converter)
{
    GetConverters()[std::make_pair(std::string(storedType), std::string(requestedType))] = converter;
}

// The pair has a direction: int to float is built in, float to int is not. On null, BeginTransfer
// reports the field.
ConversionFunction FindTypeConverter(const char* storedType, const char* requestedType)
{
    const ConverterMap& converters = GetConverters();
    ConverterMap::const_iterator it = converters.find(std::make_pair(std::string(storedType), std::string(requestedType)));
    return it != converters.end() ? it->second : nullptr;
}

// Drops the built-in converters too, until RegisterBuiltinTypeConverters runs again.
void ClearTypeConverters()
{
    GetConverters().clear();
}

namespace
{
// Reads through ReadCurrent, so it must run between the BeginTransfer and EndTransfer of its
// field. A bool is compared in the stored type: an int of 256 is true although its low byte is 0.
template<class Stored, class Requested>
bool ConvertValue(void* destination, SafeReadVisitor& visitor)
{
    Stored stored;
    visitor.ReadCurrent(stored);
    Requested result;
    if constexpr (std::is_same_v<Requested, bool>)
        result = stored != 0;
    else if constexpr (std::is_floating_point_v<Requested> || std::is_floating_point_v<Stored>)
        result = static_cast<Requested>(stored);
    else
    {
        // Extend by the stored type's signedness, then keep the low bits.
        using Wide = std::conditional_t<std::is_signed_v<Stored>, int64_t, uint64_t>;
        // A SInt8 of -1 becomes 64 one bits and gives 65535 as a UInt16, while a UInt8 of 255
        // stays 255 as a SInt16. A UInt16 of 300 (0x12C) cut to a UInt8 gives 44.
        const uint64_t bits = uint64_t(Wide(stored));
        result = static_cast<Requested>(static_cast<std::make_unsigned_t<Requested>>(bits));
    }
    std::memcpy(destination, &result, sizeof(result));
    return true;
}

// Stored sets how many bytes are read and whether they are signed, so it has to agree with what
// the type tree means by storedName.
template<class Stored>
void RegisterIntegerConverters(const char* storedName)
{
    RegisterTypeConverter(storedName, "UInt64", ConvertValue<Stored, uint64_t>);
    RegisterTypeConverter(storedName, "SInt64", ConvertValue<Stored, int64_t>);
    RegisterTypeConverter(storedName, "int", ConvertValue<Stored, int32_t>);
    RegisterTypeConverter(storedName, "unsigned int", ConvertValue<Stored, uint32_t>);
    RegisterTypeConverter(storedName, "UInt16", ConvertValue<Stored, uint16_t>);
    RegisterTypeConverter(storedName, "SInt16", ConvertValue<Stored, int16_t>);
    RegisterTypeConverter(storedName, "UInt8", ConvertValue<Stored, uint8_t>);
    RegisterTypeConverter(storedName, "SInt8", ConvertValue<Stored, int8_t>);
    RegisterTypeConverter(storedName, "bool", ConvertValue<Stored, bool>);
}
} // namespace

void RegisterBuiltinTypeConverters()
{
    RegisterTypeConverter("float", "double", ConvertValue<float, double>);
    RegisterTypeConverter("double", "float", ConvertValue<double, float>);
    RegisterTypeConverter("int", "float", ConvertValue<int32_t, float>);
    RegisterIntegerConverters<uint64_t>("UInt64");
    RegisterIntegerConverters<int32_t>("int");
    RegisterIntegerConverters<uint32_t>("unsigned int");
    RegisterIntegerConverters<uint16_t>("UInt16");
    RegisterIntegerConverters<int16_t>("SInt16");
    RegisterIntegerConverters<uint8_t>("UInt8");
    RegisterIntegerConverters<int8_t>("SInt8");
    // A stored bool is its byte, zero-extended.
    RegisterIntegerConverters<uint8_t>("bool");
}

SafeReadVisitor::~SafeReadVisitor()
{
    m_Reader.End();
}

// Drops what an earlier read left behind. m_LocalConversion is cleared as well, so a table for
// this read has to be set after Init.
void SafeReadVisitor::Init(const TypeTreeCursor& oldBaseType, int64_t basePosition, int64_t byteSize, uint32_t flags, MemLabelIdentifier label)
{
    m_OldBaseType = oldBaseType;
    m_BasePosition = basePosition;
    m_ByteSize = byteSize;
    m_Flags = flags;
    m_Label = label;
    m_Fields.clear();
    m_Arrays.clear();
    m_DidRead = false;
    m_LocalConversion = nullptr;
}

// Compares the version in the type tree with the one the code reads. BeginTransfer opens a field
// at version 1, so a class of a higher version must set it before asking. With no field open, this
// and the next two tests are false.
bool SafeReadVisitor::IsCurrentVersion() const
{
    return !m_Fields.empty() && m_Fields.back().node.GetNode().m_Version == m_Fields.back().version;
}

bool SafeReadVisitor::IsOldVersion(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node.GetNode().m_Version == version;
}

bool SafeReadVisitor::IsVersionAtMost(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node.GetNode().m_Version <= version;
}

// Moves the open field to other bytes of the same layout; a field must be open. The child cache
// restarts too, or the next lookup would go on from the old position.
void SafeReadVisitor::SetCurrentPosition(int64_t position)
{
    FieldEntry& entry = m_Fields.back();
    entry.bytePosition = position;
    entry.cachedBytePosition = position;
    entry.cachedChild = entry.node.FirstChild();
}

uint32_t SafeReadVisitor::ReadStoredCount(int64_t position)
{
    int32_t count = 0;
    m_Reader.ReadAt(count, position);
    if (IsSwapping())
        SwapEndianBytes(count);
    // With 200 bytes left, a count of 1000 is refused. The 0 keeps the caller from looping over a
    // bad count.
    if (count < 0 || uint32_t(count) > m_Reader.BytesLeft())
    {
        m_Reader.ReportCorrupted();
        return 0;
    }
    return uint32_t(count);
}

// True if the elements cannot be placed by multiplying index and size. The node's own alignment
// matters as well: 5-byte elements padded to 8 put element 2 at 16, not 10.
static bool HasVariableLayout(const TypeTreeCursor& node)
{
    return node.ByteSize() < 0 || (node.MetaFlags() & (kMetaAlignBytes | kMetaAnyChildUsesAlignBytes)) != 0;
}

// Returns the position just after the node's data. An aligned array of three one-byte elements at
// position 8 has 4 bytes of count and 3 of data, which ends at 15 and is padded to 16.
int64_t SafeReadVisitor::Walk(const TypeTreeCursor& node, int64_t position)
{
    const int32_t size = node.ByteSize();
    if (size >= 0 && (node.MetaFlags() & kMetaAnyChildUsesAlignBytes) == 0)
        position = AddPosition(position, uint64_t(size));
    else if (node.IsArray())
    {
        const uint32_t count = ReadStoredCount(position);
        position = AddPosition(position, 4);
        // The first child of an array node is its size, the second its element.
        TypeTreeCursor element = node.FirstChild();
        if (element.IsValid())
            element = element.Next();
        if (element.IsValid() && count != 0)
        {
            if (HasVariableLayout(element))
            {
                // Stopping at the limit or out of range keeps bad counts in nested arrays from
                // multiplying the work.
                for (uint32_t i = 0; i < count && position < kPositionLimit && !m_Reader.IsOutOfRange(); ++i)
                    position = Walk(element, position);
            }
            else
                position = AddPosition(position, uint64_t(count) * uint64_t(uint32_t(element.ByteSize())));
        }
    }
    else
    {
        for (TypeTreeCursor child = node.FirstChild(); child.IsValid(); child = child.Next())
            position = Walk(child, position);
    }
    // Pads to a multiple of 4 of the position itself, not of the distance from the object's start.
    if ((node.MetaFlags() & kMetaAlignBytes) != 0 && position < kPositionLimit)
        position = (position + 3) & ~int64_t(3);
    return position;
}

// Walks the whole tree to see whether the data ends within m_ByteSize: from base 100 with 40
// bytes, at most at 140. Without a tree the answer is true. walked is set even when the answer is
// false.
bool SafeReadVisitor::StoredLayoutFits(int64_t* walked)
{
    if (walked != nullptr)
        *walked = std::max<int64_t>(m_ByteSize, 0);
    if (!m_OldBaseType.IsValid())
        return true;
    const int64_t end = Walk(m_OldBaseType, m_BasePosition);
    if (walked != nullptr)
        *walked = end - m_BasePosition;
    return !m_Reader.IsOutOfRange() && end <= AddPosition(m_BasePosition, uint64_t(std::max<int64_t>(m_ByteSize, 0)));
}

// enclosingType is the type the code requested for the compound, which is what Register uses in
// its key.
bool SafeReadVisitor::IsNameMatch(const char* storedName, const char* name, const std::string& enclosingType) const
{
    if (std::strcmp(storedName, name) == 0)
        return true;
    const NameConversionTable::NameSet* names = FindNameConversion(m_LocalConversion, enclosingType.c_str(), name);
    if (names != nullptr && names->count(storedName) != 0)
        return true;
    names = FindNameConversion(gNameConversion, enclosingType.c_str(), name);
    return names != nullptr && names->count(storedName) != 0;
}

// On kAbsent nothing is pushed and EndTransfer must not be called. kFoundOtherType does leave the
// field open, even when no converter was found, so it needs its EndTransfer.
int SafeReadVisitor::BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, bool allowAnyType)
{
    m_DidRead = false;
    if (converter != nullptr)
        *converter = nullptr;

    if (m_Fields.empty())
    {
        if (!m_OldBaseType.IsValid())
            return kAbsent;
        // The first transfer opens the root itself; another name is reported, but the read goes
        // on.
        if (std::strcmp(name, m_OldBaseType.Name()) != 0)
            ReportError(LogModeError, 0, "name != m_OldBaseType.Name ()");
        FieldEntry root{m_OldBaseType, typeName, m_BasePosition, 1, m_BasePosition, m_OldBaseType.FirstChild()};
        m_Fields.push_back(root);
        return kFound;
    }

    FieldEntry& entry = m_Fields.back();
    TypeTreeCursor match;
    // Starts at the child found last, so fields requested in stored order do not walk their
    // predecessors again. Only exact names count in this pass.
    int64_t position = entry.cachedBytePosition;
    for (TypeTreeCursor child = entry.cachedChild; child.IsValid(); child = child.Next())
    {
        if (std::strcmp(child.Name(), name) == 0)
        {
            match = child;
            break;
        }
        position = Walk(child, position);
    }
    if (!match.IsValid())
    {
        // Starts over from the first child, for a field stored before the cached one or under an
        // old name.
        position = entry.bytePosition;
        for (TypeTreeCursor child = entry.node.FirstChild(); child.IsValid(); child = child.Next())
        {
            if (IsNameMatch(child.Name(), name, entry.requestedType))
            {
                match = child;
                break;
            }
            position = Walk(child, position);
        }
    }
    if (!match.IsValid())
    {
        ReportFieldLostFromLayout(name, typeName, nullptr);
        return kAbsent;
    }
    // Caches the match itself, not its successor, so that the next element of an array, which has
    // the same name, is found at once. The position kept is that of the first element.
    entry.cachedChild = match;
    entry.cachedBytePosition = position;

    // The element of an array: its position comes from the element index.
    if (entry.node.IsArray() && !(match == entry.node.FirstChild()) && !m_Arrays.empty())
    {
        // Each element opened moves the index on by one, so elements come in order. The size child
        // is left out by the test above: it is opened before its array has an entry and would
        // advance an enclosing array's index.
        ArrayEntry& array = m_Arrays.back();
        const int i = array.index;
        if (HasVariableLayout(match))
        {
            // Walks from the first element unless the cached one is at or before i. For element 5
            // after element 4, one element is walked instead of five.
            int64_t elementPosition = position;
            int index = 0;
            if (i >= array.cachedIndex)
            {
                elementPosition = array.cachedPosition;
                index = array.cachedIndex;
            }
            for (; index < i && elementPosition < kPositionLimit; ++index)
                elementPosition = Walk(match, elementPosition);
            array.cachedIndex = i;
            array.cachedPosition = elementPosition;
            position = elementPosition;
        }
        else
            position = AddPosition(position, uint64_t(uint32_t(i)) * uint64_t(uint32_t(match.ByteSize())));
        ++array.index;
    }

    FieldEntry field{match, typeName, position, 1, position, match.FirstChild()};
    m_Fields.push_back(field);

    if (allowAnyType || std::strcmp(match.Type(), typeName) == 0)
        return HasVariableLayout(match) ? kFound : kFoundFixedSize;
    if (converter != nullptr)
    {
        *converter = FindTypeConverter(match.Type(), typeName);
        if (*converter == nullptr)
            ReportFieldLostFromLayout(name, typeName, match.Type());
    }
    return kFoundOtherType;
}

void SafeReadVisitor::ReportFieldLostFromLayout(const char* name, const char* requestedType, const char* storedType)
{
    // The compound the field is read in: the last entry while the field is
    // looked for; once its node is found (of another type), the one before.
    const size_t ownerIndex = storedType == nullptr ? m_Fields.size() - 1 : m_Fields.size() - 2;
    // With only the root open and a storedType given, size - 2 wraps to a huge index, which the
    // second test catches.
    if (m_Fields.empty() || ownerIndex >= m_Fields.size())
        return;
    const FieldEntry& owner = m_Fields[ownerIndex];
    // A stored layout of another version than the one read is an older or
    // newer layout of the class: fields come and go, and keep their values.
    // Bytes of no file (an object copied in memory) are no file's damage.
    if (owner.node.GetNode().m_Version != owner.version || owner.node.IsArray())
        return;
    const CacheReaderBase* source = m_Reader.GetSource();
    if (source == nullptr || !source->ReadsAFile() || !StoredValueReportsAreOn())
        return;
    // The field's path below the object: the stored names of the compounds
    // it is read in (the elements of a list by the list's name).
    std::string path;
    // Entry 0 is the object. A field x read in m_List, Array, data gives the path m_List.x.
    for (size_t i = 1; i <= ownerIndex; ++i)
    {
        const char* part = m_Fields[i].node.Name();
        if (std::strcmp(part, "Array") == 0 || std::strcmp(part, "data") == 0)
            continue;
        path += part;
        path += '.';
    }
    path += name;
    const std::string version = std::to_string(owner.version);
    if (m_ScriptClassRead != nullptr)
    {
        // A script's fields: the behaviour's script may name another class
        // than the one its data was written for, said once for the object.
        ReportDamagedStoredValue(source, "m_Script",
                                 "the script class '" + ios::ShownText(m_ScriptClassRead) + "', whose field " + path +
                                     (storedType == nullptr ? " has no place in the stored layout"
                                                            : " is stored as '" + ios::ShownText(storedType) + "'") +
                                     " of the version (" + version +
                                     ") that holds it (the script reference or the type tree is damaged): the field "
                                     "reads as its default");
        return;
    }
    const std::string what =
        storedType == nullptr
            ? "no place in its stored layout, though that layout is of the version (" + version +
                  ") that holds the field (a name in the type tree is damaged): it reads as its default"
            : "the stored type '" + ios::ShownText(storedType) + "' in a layout of the version (" + version +
                  ") that stores it as '" + ios::ShownText(requestedType) +
                  "' (a type name in the type tree is damaged): it reads as its default";
    ReportDamagedStoredValue(source, path.c_str(), what);
}

void SafeReadVisitor::EndTransfer()
{
    if (!m_Fields.empty())
        m_Fields.pop_back();
    // BeginTransfer clears this flag, so it stays false after an absent field.
    m_DidRead = true;
}

// Leaves the array open for its elements, so kFound needs an EndArrayTransfer. If the size child
// is absent or has no converter, size keeps the caller's value.
int SafeReadVisitor::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    if (BeginTransfer(name, typeName, nullptr, false) == kAbsent)
        return kAbsent;
    ConversionFunction converter = nullptr;
    const int result = BeginTransfer("size", "int", &converter, false);
    if (result != kAbsent)
    {
        bool read = false;
        if (result > 0)
        {
            ReadCurrent(size);
            read = true;
        }
        else if (converter != nullptr)
        {
            converter(&size, *this);
            read = true;
        }
        // A stored count must fit in what is left of the data.
        if (read && (size < 0 || uint32_t(size) > m_Reader.BytesLeft()))
        {
            m_Reader.ReportCorrupted();
            size = 0;
        }
        EndTransfer();
    }
    // Pushed only after the size child is closed, so the index counts elements alone. No element
    // has been walked yet, and INT_MAX keeps the first one from using a cached position.
    m_Arrays.push_back(ArrayEntry{0, -1, INT_MAX});
    return kFound;
}

void SafeReadVisitor::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

// Closes the array before its bytes are read; an absent field gives 0.
void SafeReadVisitor::TransferTypelessDataSize(int32_t& size, const char* name, uint32_t)
{
    int32_t stored = 0;
    if (BeginArrayTransfer(name, "TypelessData", stored) != kAbsent)
    {
        size = stored;
        EndArrayTransfer();
    }
    else
        size = 0;
}

// Passes no position: the bytes come from where the reader stands, so this has to follow the read
// of the size directly.
void SafeReadVisitor::TransferTypelessData(int32_t size, void* destination)
{
    if (size > 0 && destination != nullptr)
        m_Reader.ReadRaw(destination, size_t(size));
}

// An absent array leaves the string unchanged, and a size that cannot be read leaves its length. A
// stored count has been held to the bytes left before resize allocates.
void SafeReadVisitor::SafeReadString(std::string& value)
{
    int32_t size = int32_t(value.size());
    if (BeginArrayTransfer("Array", "Array", size) == kAbsent)
        return;
    const size_t count = size_t(uint32_t(size));
    value.resize(count);
    ReadElements<std::string, char>(value, count, [](std::string& s, size_t i) { return &s[i]; });
    EndArrayTransfer();
}
