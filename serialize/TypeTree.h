#pragma once
#include "core/memory/DynamicArray.h"
#include <cstddef>
#include <cstdint>
#include <string>

// One field of a serialized layout: 24 bytes, the same in memory and in the
// flat stored form.
struct TypeTreeNode
{
    uint16_t m_Version;
    uint8_t m_Level;
    uint8_t m_IsArray;
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "the stored node is 24 bytes");

// Bit 31 of a string offset: the offset is into the common-string block.
enum : uint32_t { kCommonStringBit = 0x80000000u };

// The serialized layout of one class: nodes in depth-first pre-order (node 0
// is the root), the names that are not common strings, and the byte offset of
// each field inside the object (-1 where unknown).
class TypeTree
{
public:
    // One root node: version 1, depth 0, byte size -1, index -1.
    TypeTree();
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    // Back to a new tree.
    void Reset();

    dynamic_array<TypeTreeNode>& Nodes() { return m_Nodes; }
    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }
    dynamic_array<char>& StringBuffer() { return m_StringBuffer; }
    const dynamic_array<int32_t>& ByteOffsets() const { return m_ByteOffsets; }

    // The text of a string offset; "" for an offset that names nothing.
    const char* GetString(uint32_t offset) const;
    // The offset of a text: common block (with bit 31), else the buffer
    // (appended when new).
    uint32_t InternString(const char* text);

    // Appends a child of the node at parent; answers its index.
    int AddChildNode(int parent);
    void SetTypeName(int node, const char* text) { m_Nodes[node].m_TypeStrOffset = InternString(text); }
    void SetFieldName(int node, const char* text) { m_Nodes[node].m_NameStrOffset = InternString(text); }
    void SetByteOffset(int node, int32_t offset);

    // A readable dump, one node a line, indented by depth:
    // "type name size index version array meta".
    void Dump(char* buffer, size_t size) const;

private:
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
};

// A position in a tree; the end cursor has no tree.
class TypeTreeCursor
{
public:
    TypeTreeCursor() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeCursor(const TypeTree* tree, int index) : m_Tree(tree), m_Index(index) {}
    explicit TypeTreeCursor(const TypeTree& tree) : m_Tree(&tree), m_Index(0) {}

    bool IsValid() const { return m_Tree != nullptr; }
    bool IsEnd() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    int GetIndex() const { return m_Index; }
    const TypeTreeNode& GetNode() const { return m_Tree->Nodes()[m_Index]; }
    const char* Name() const { return m_Tree->GetString(GetNode().m_NameStrOffset); }
    const char* Type() const { return m_Tree->GetString(GetNode().m_TypeStrOffset); }
    int32_t ByteSize() const { return GetNode().m_ByteSize; }
    uint32_t MetaFlags() const { return GetNode().m_MetaFlag; }
    bool IsArray() const { return GetNode().m_IsArray != 0; }

    TypeTreeCursor FirstChild() const;
    TypeTreeCursor Next() const;
    TypeTreeCursor Father() const;
    // The number of children.
    int ChildCount() const;
    // The byte offset stored for the node, -1 when none.
    int32_t GetByteOffset() const;
    // The node of a field path ("a.b.c") below this node; end when none.
    TypeTreeCursor FindChild(const char* path) const;

    bool operator==(const TypeTreeCursor& other) const { return m_Tree == other.m_Tree && (m_Tree == nullptr || m_Index == other.m_Index); }

private:
    const TypeTree* m_Tree;
    int m_Index;
};

// Equal byte sizes, versions, names, types, bit 0x4000, and pairwise equal
// children.
bool TypeTreeEquals(const TypeTreeCursor& a, const TypeTreeCursor& b);
bool TypeTreeEquals(const TypeTree& a, const TypeTree& b);

// Reads a stored tree at cursor (not past end) in the form of the file
// format version, swapping multi-byte values when asked. Answers success and
// advances the cursor. Every name offset and the depth sequence are checked;
// a malformed tree fails without reading outside [cursor, end), and says
// why in reason when one is given.
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int version, bool swap,
                  std::string* reason = nullptr);

// Writes a tree in the flat (version >= 12 or 10) or recursive form, in
// native byte order or, with swap, reversed (a file of the other byte order).
void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& out, int version, bool swap = false);
