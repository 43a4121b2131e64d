#include "serialize/TypeTree.h"
#include "serialize/StoredByteWriter.h"
#include "core/log/LogOutput.h"
#include "core/utility/CommonString.h"
#include "serialize/CachedStreamReader.h"
#include <cstdio>
#include <cstring>
#include <string>

TypeTree::TypeTree() : m_Nodes(kMemTypeTree), m_StringBuffer(kMemTypeTree), m_ByteOffsets(kMemTypeTree)
{
    Reset();
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Nodes(other.m_Nodes, kMemTypeTree), m_StringBuffer(other.m_StringBuffer, kMemTypeTree),
      m_ByteOffsets(other.m_ByteOffsets, kMemTypeTree)
{
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        m_Nodes.assign(other.m_Nodes.begin(), other.m_Nodes.end());
        m_StringBuffer.assign(other.m_StringBuffer.begin(), other.m_StringBuffer.end());
        m_ByteOffsets.assign(other.m_ByteOffsets.begin(), other.m_ByteOffsets.end());
    }
    return *this;
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    TypeTreeNode root;
    root.m_Version = 1;
    root.m_Level = 0;
    root.m_IsArray = 0;
    root.m_TypeStrOffset = 0;
    root.m_NameStrOffset = 0;
    root.m_ByteSize = -1;
    root.m_Index = -1;
    root.m_MetaFlag = 0;
    m_Nodes.push_back(root);
}

const char* TypeTree::GetString(uint32_t offset) const
{
    if ((offset & kCommonStringBit) != 0)
    {
        const uint32_t common = offset & ~kCommonStringBit;
        return common < kCommonStringBlockSize ? kCommonStringBlock + common : "";
    }
    // The buffer ends with a NUL whenever it is not empty (checked on read,
    // kept by interning).
    if (offset < m_StringBuffer.size() && m_StringBuffer.back() == '\0')
        return m_StringBuffer.data() + offset;
    return "";
}

uint32_t TypeTree::InternString(const char* text)
{
    if (text == nullptr)
        text = "";
    const int common = CommonStringOffset(text);
    if (common >= 0 && common < int(kCommonStringBlockSize) - 1)
        return uint32_t(common) | kCommonStringBit;
    const size_t length = std::strlen(text);
    size_t offset = 0;
    while (offset < m_StringBuffer.size())
    {
        const char* candidate = m_StringBuffer.data() + offset;
        const size_t candidateLength = std::strlen(candidate);
        if (candidateLength == length && std::memcmp(candidate, text, length) == 0)
            return uint32_t(offset);
        offset += candidateLength + 1;
    }
    offset = m_StringBuffer.size();
    m_StringBuffer.insert(m_StringBuffer.end(), text, text + length + 1);
    return uint32_t(offset);
}

int TypeTree::AddChildNode(int parent)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = uint8_t(m_Nodes[parent].m_Level + 1);
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    m_Nodes.push_back(node);
    return int(m_Nodes.size()) - 1;
}

void TypeTree::SetByteOffset(int node, int32_t offset)
{
    if (m_ByteOffsets.size() <= size_t(node))
        m_ByteOffsets.resize_initialized(size_t(node) + 1, -1);
    m_ByteOffsets[node] = offset;
}

void TypeTree::Dump(char* buffer, size_t size) const
{
    std::string text;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        char line[512];
        std::snprintf(line, sizeof(line), "%*s%s %s %d %d %d %d 0x%x\n", int(node.m_Level) * 2, "",
                      GetString(node.m_TypeStrOffset), GetString(node.m_NameStrOffset), node.m_ByteSize, node.m_Index,
                      int(node.m_Version), int(node.m_IsArray), node.m_MetaFlag);
        text += line;
    }
    if (size != 0)
    {
        const size_t count = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
    }
}

TypeTreeCursor TypeTreeCursor::FirstChild() const
{
    if (m_Tree == nullptr)
        return TypeTreeCursor();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    const size_t next = size_t(m_Index) + 1;
    if (next < nodes.size() && nodes[next].m_Level == nodes[m_Index].m_Level + 1)
        return TypeTreeCursor(m_Tree, int(next));
    return TypeTreeCursor();
}

TypeTreeCursor TypeTreeCursor::Next() const
{
    if (m_Tree == nullptr)
        return TypeTreeCursor();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    const int level = nodes[m_Index].m_Level;
    for (size_t i = size_t(m_Index) + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Level == level)
            return TypeTreeCursor(m_Tree, int(i));
        if (nodes[i].m_Level < level)
            break;
    }
    return TypeTreeCursor();
}

TypeTreeCursor TypeTreeCursor::Father() const
{
    if (m_Tree == nullptr)
        return TypeTreeCursor();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    const int level = nodes[m_Index].m_Level;
    for (int i = m_Index - 1; i >= 0; --i)
        if (nodes[i].m_Level == level - 1)
            return TypeTreeCursor(m_Tree, i);
    return TypeTreeCursor();
}

int TypeTreeCursor::ChildCount() const
{
    int count = 0;
    for (TypeTreeCursor c = FirstChild(); c.IsValid(); c = c.Next())
        ++count;
    return count;
}

int32_t TypeTreeCursor::GetByteOffset() const
{
    if (m_Tree == nullptr || size_t(m_Index) >= m_Tree->ByteOffsets().size())
        return -1;
    return m_Tree->ByteOffsets()[m_Index];
}

TypeTreeCursor TypeTreeCursor::FindChild(const char* path) const
{
    if (m_Tree == nullptr || path == nullptr)
        return TypeTreeCursor();
    const char* dot = std::strchr(path, '.');
    const size_t n = dot != nullptr ? size_t(dot - path) : std::strlen(path);
    for (TypeTreeCursor child = FirstChild(); child.IsValid(); child = child.Next())
    {
        const char* name = child.Name();
        if (std::strncmp(name, path, n) == 0 && name[n] == '\0')
            return dot != nullptr ? child.FindChild(dot + 1) : child;
    }
    return TypeTreeCursor();
}

bool TypeTreeEquals(const TypeTreeCursor& a, const TypeTreeCursor& b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version)
        return false;
    if (std::strcmp(a.Name(), b.Name()) != 0 || std::strcmp(a.Type(), b.Type()) != 0)
        return false;
    if ((na.m_MetaFlag & 0x4000) != (nb.m_MetaFlag & 0x4000))
        return false;
    TypeTreeCursor ca = a.FirstChild();
    TypeTreeCursor cb = b.FirstChild();
    while (ca.IsValid() && cb.IsValid())
    {
        if (!TypeTreeEquals(ca, cb))
            return false;
        ca = ca.Next();
        cb = cb.Next();
    }
    return ca.IsValid() == cb.IsValid();
}

bool TypeTreeEquals(const TypeTree& a, const TypeTree& b)
{
    return TypeTreeEquals(TypeTreeCursor(a), TypeTreeCursor(b));
}

namespace
{
// A bounded reader over [cursor, end) in the file's byte order.
struct StoredReader
{
    const uint8_t* cursor;
    const uint8_t* end;
    bool swap;
    // Why the tree was refused; null for a tree cut by the end of the block.
    const char* why = nullptr;

    size_t Left() const { return size_t(end - cursor); }
    bool Fail(const char* reason)
    {
        why = reason;
        return false;
    }

    template<class T>
    bool Read(T& value)
    {
        if (Left() < sizeof(T))
            return false;
        std::memcpy(&value, cursor, sizeof(T));
        cursor += sizeof(T);
        if (swap)
        {
            uint8_t bytes[sizeof(T)];
            std::memcpy(bytes, &value, sizeof(T));
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
            {
                const uint8_t t = bytes[i];
                bytes[i] = bytes[sizeof(T) - 1 - i];
                bytes[sizeof(T) - 1 - i] = t;
            }
            std::memcpy(&value, bytes, sizeof(T));
        }
        return true;
    }

    // A NUL-terminated text; fails when the NUL is missing before the end.
    bool ReadString(std::string& text)
    {
        const void* nul = std::memchr(cursor, 0, Left());
        if (nul == nullptr)
            return false;
        text.assign(reinterpret_cast<const char*>(cursor), static_cast<const uint8_t*>(nul) - cursor);
        cursor = static_cast<const uint8_t*>(nul) + 1;
        return true;
    }
};

template<class T>
void SwapInPlace(T& value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i)
    {
        const uint8_t t = bytes[i];
        bytes[i] = bytes[sizeof(T) - 1 - i];
        bytes[sizeof(T) - 1 - i] = t;
    }
    std::memcpy(&value, bytes, sizeof(T));
}

bool IsValidStringOffset(uint32_t offset, size_t bufferSize)
{
    if ((offset & kCommonStringBit) != 0)
        return (offset & ~kCommonStringBit) < kCommonStringBlockSize;
    return offset < bufferSize;
}

bool ReadFlat(TypeTree& tree, StoredReader& in)
{
    uint32_t count = 0;
    uint32_t stringSize = 0;
    if (!in.Read(count) || !in.Read(stringSize))
        return false;
    // 24 n + s must fit in what is left (64-bit arithmetic: no wrap).
    const uint64_t needed = uint64_t(count) * sizeof(TypeTreeNode) + uint64_t(stringSize);
    if (count == 0)
        return in.Fail("a type tree has no nodes");
    if (needed > uint64_t(in.Left()))
        return in.Fail("a type tree's nodes and texts pass the end of the metadata");

    dynamic_array<TypeTreeNode> nodes(kMemTypeTree);
    nodes.resize_uninitialized(count);
    std::memcpy(nodes.data(), in.cursor, size_t(count) * sizeof(TypeTreeNode));
    const uint8_t* strings = in.cursor + size_t(count) * sizeof(TypeTreeNode);
    if (in.swap)
    {
        for (TypeTreeNode& node : nodes)
        {
            SwapInPlace(node.m_Version);
            SwapInPlace(node.m_TypeStrOffset);
            SwapInPlace(node.m_NameStrOffset);
            SwapInPlace(node.m_ByteSize);
            SwapInPlace(node.m_Index);
            SwapInPlace(node.m_MetaFlag);
        }
    }
    // The buffer's texts must be terminated; every offset must name a text;
    // the depths must describe one tree in pre-order.
    if (stringSize != 0 && strings[stringSize - 1] != 0)
        return in.Fail("a type tree's last text is not terminated");
    for (uint32_t i = 0; i < count; ++i)
    {
        const TypeTreeNode& node = nodes[i];
        if (!IsValidStringOffset(node.m_TypeStrOffset, stringSize) || !IsValidStringOffset(node.m_NameStrOffset, stringSize))
            return in.Fail("a type tree node names a text outside the tree's texts");
        if (i == 0 ? node.m_Level != 0 : (node.m_Level == 0 || node.m_Level > nodes[i - 1].m_Level + 1))
            return in.Fail("a type tree's node depths do not form one tree");
    }

    tree.Nodes().swap(nodes);
    dynamic_array<char>& buffer = tree.StringBuffer();
    buffer.assign(reinterpret_cast<const char*>(strings), reinterpret_cast<const char*>(strings) + stringSize);
    in.cursor += needed;
    return true;
}

bool ReadRecursiveNode(TypeTree& tree, int node, StoredReader& in, int version, int depth)
{
    if (depth >= 50)
    {
        ReportError(LogModeError, 0, "Fatal error while reading file. Header is invalid!");
        return in.Fail("a type tree is nested more than 50 levels deep");
    }
    std::string type;
    std::string name;
    if (!in.ReadString(type) || !in.ReadString(name))
        return in.Fail("a type tree's text is not terminated before the end of the metadata");
    if (type == "SInt32")
        type = "int";
    else if (type == "UInt32")
        type = "unsigned int";
    int32_t byteSize = 0;
    int32_t index = -1;
    int32_t isArray = 0;
    int32_t nodeVersion = 0;
    uint32_t metaFlags = 0;
    int32_t childCount = 0;
    if (!in.Read(byteSize))
        return false;
    if (version == 2)
    {
        int32_t ignored;
        if (!in.Read(ignored))
            return false;
    }
    if (version != 3 && !in.Read(index))
        return false;
    if (!in.Read(isArray) || !in.Read(nodeVersion))
        return false;
    if (version != 3 && !in.Read(metaFlags))
        return false;
    if (!in.Read(childCount))
        return false;

    tree.SetTypeName(node, type.c_str());
    tree.SetFieldName(node, name.c_str());
    TypeTreeNode& stored = tree.Nodes()[node];
    stored.m_ByteSize = byteSize;
    stored.m_Index = version == 3 ? -1 : index;
    stored.m_IsArray = uint8_t(isArray & 0xFF);
    stored.m_Version = uint16_t(nodeVersion);
    stored.m_MetaFlag = version == 3 ? 0 : metaFlags;

    if (childCount < 0 || childCount > 5000)
    {
        ReportError(LogModeError, 0, "Fatal error while reading file. Header is invalid!");
        return in.Fail("a type tree node has a child count outside 0 to 5000");
    }
    for (int32_t i = 0; i < childCount; ++i)
    {
        // A child needs at least its two terminators and five 32-bit fields.
        if (in.Left() < 2 + 5 * 4)
            return false;
        const int child = tree.AddChildNode(node);
        if (!ReadRecursiveNode(tree, child, in, version, depth + 1))
            return false;
    }
    return true;
}
} // namespace

bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int version, bool swap, std::string* reason)
{
    if (cursor == nullptr || end < cursor)
    {
        if (reason != nullptr)
            *reason = "a type tree lies outside the metadata";
        return false;
    }
    StoredReader in{cursor, end, swap};
    TypeTree result;
    bool ok;
    if (version == 10 || version >= 12)
        ok = ReadFlat(result, in);
    else
        ok = ReadRecursiveNode(result, 0, in, version, 0);
    if (!ok)
    {
        if (reason != nullptr)
            *reason = in.why != nullptr ? in.why : "the metadata ends inside a type tree";
        return false;
    }
    tree = result;
    cursor = in.cursor;
    return true;
}

namespace
{

void WriteRecursive(const TypeTreeCursor& cursor, StoredByteWriter& out, int version)
{
    const TypeTreeNode& node = cursor.GetNode();
    out.AppendString(cursor.Type());
    out.AppendString(cursor.Name());
    out.Append(node.m_ByteSize);
    if (version == 2)
        out.Append(int32_t(0));
    if (version != 3)
        out.Append(node.m_Index);
    out.Append(int32_t(node.m_IsArray));
    out.Append(int32_t(node.m_Version));
    if (version != 3)
        out.Append(node.m_MetaFlag);
    out.Append(int32_t(cursor.ChildCount()));
    for (TypeTreeCursor child = cursor.FirstChild(); child.IsValid(); child = child.Next())
        WriteRecursive(child, out, version);
}
} // namespace

void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& out, int version, bool swap)
{
    StoredByteWriter writer{out, swap};
    if (version == 10 || version >= 12)
    {
        writer.Append(uint32_t(tree.Nodes().size()));
        writer.Append(uint32_t(tree.StringBuffer().size()));
        for (const TypeTreeNode& node : tree.Nodes())
        {
            writer.Append(node.m_Version);
            writer.Append(node.m_Level);
            writer.Append(node.m_IsArray);
            writer.Append(node.m_TypeStrOffset);
            writer.Append(node.m_NameStrOffset);
            writer.Append(node.m_ByteSize);
            writer.Append(node.m_Index);
            writer.Append(node.m_MetaFlag);
        }
        const uint8_t* strings = reinterpret_cast<const uint8_t*>(tree.StringBuffer().data());
        out.insert(out.end(), strings, strings + tree.StringBuffer().size());
    }
    else
        WriteRecursive(TypeTreeCursor(tree), writer, version);
}
