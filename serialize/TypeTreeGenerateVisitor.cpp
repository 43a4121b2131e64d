/*
 * Builds the tree with a stack of open node indices. BeginTransfer appends a node below the top
 * one and pushes it; EndTransfer pops it and folds its byte size and alignment mark into its
 * parent. Arrays and typeless blobs are made from the same pairs. Version, size and alignment
 * calls act on the node on top, so they must come while that node is open.
 */
#include "serialize/TypeTreeGenerateVisitor.h"

void TypeTreeGenerateVisitor::BeginTransfer(const char* name, const char* typeName, const void* address, uint32_t metaFlags)
{
    int node;
    if (m_Stack.empty())
    {
        // A new tree already has its root, so the outermost transfer fills node 0 instead of
        // adding one.
        node = 0;
        m_Tree.Nodes()[0].m_MetaFlag = metaFlags;
    }
    else
    {
        const int parent = m_Stack.back();
        node = m_Tree.AddChildNode(parent);
        // A child inherits its parent's flags except the 0x8000 mark, which an earlier sibling may
        // have put there and which says nothing about this child.
        m_Tree.Nodes()[node].m_MetaFlag = (metaFlags | m_Tree.Nodes()[parent].m_MetaFlag) & ~uint32_t(kMetaAnyChildUsesAlignBytes);
    }
    m_Tree.SetTypeName(node, typeName);
    m_Tree.SetFieldName(node, name);
    TypeTreeNode& n = m_Tree.Nodes()[node];
    n.m_ByteSize = 0;
    // A node without an index does not use up a number, so the numbered nodes stay consecutive.
    if ((n.m_MetaFlag & kMetaNoIndex) != 0 && (m_Flags & kTransferNoIndexForFlaggedFields) != 0)
        n.m_Index = -1;
    else
        n.m_Index = m_IndexCounter++;

    if (m_ObjectStart != nullptr && address != nullptr)
    {
        const char* field = static_cast<const char*>(address);
        const int64_t d = int64_t(int32_t(intptr_t(field) - intptr_t(m_ObjectStart)));
        const int64_t e = m_SecondStart != nullptr ? int64_t(intptr_t(field) - intptr_t(m_SecondStart)) : -1;
        // An offset in the second range is stored with bit 31 set: 12 becomes 0x8000000C. An
        // address in neither range stores no offset.
        if (d >= 0 && uint64_t(d) < m_ObjectSize)
            m_Tree.SetByteOffset(node, int32_t(d));
        else if (e >= 0 && uint64_t(e) < m_SecondSize)
            m_Tree.SetByteOffset(node, int32_t(uint32_t(e) | 0x80000000u));
    }
    m_Stack.push_back(node);
}

void TypeTreeGenerateVisitor::EndTransfer()
{
    if (m_Stack.empty())
        return;
    const int child = m_Stack.back();
    m_Stack.pop_back();
    if (m_Stack.empty())
        return;
    TypeTreeNode& parent = m_Tree.Nodes()[m_Stack.back()];
    const TypeTreeNode& closed = m_Tree.Nodes()[child];
    // Unknown size is sticky: children of 4 and 8 bytes give 12, but a single -1 keeps the parent
    // at -1 whatever closes later.
    if (parent.m_ByteSize != -1 && closed.m_ByteSize != -1)
        parent.m_ByteSize += closed.m_ByteSize;
    else
        parent.m_ByteSize = -1;
    if ((closed.m_MetaFlag & kMetaAnyChildUsesAlignBytes) != 0)
        parent.m_MetaFlag |= kMetaAnyChildUsesAlignBytes;
}

void TypeTreeGenerateVisitor::BeginArray(const char* name, const char* typeName, const void* sizeAddress, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Tree.Nodes()[m_Stack.back()].m_IsArray = 1;
    // The size child is closed again at once, which leaves the array node on top for the caller's
    // element.
    BeginTransfer("size", "int", sizeAddress, 0);
    SetByteSize(4);
    EndTransfer();
}

void TypeTreeGenerateVisitor::EndArray()
{
    // Replaces the sum of the size field and one element (4 + 1 = 5 for chars) before closing, so
    // that -1 reaches the parent.
    SetByteSize(-1);
    EndTransfer();
}

void TypeTreeGenerateVisitor::SetVersion(int version)
{
    if (!m_Stack.empty())
        m_Tree.Nodes()[m_Stack.back()].m_Version = uint16_t(version);
}

void TypeTreeGenerateVisitor::SetByteSize(int32_t size)
{
    if (!m_Stack.empty())
        m_Tree.Nodes()[m_Stack.back()].m_ByteSize = size;
}

// Call it after the field has closed and while its parent is still open; without a child nothing
// is marked.
void TypeTreeGenerateVisitor::Align()
{
    if (m_Stack.empty())
        return;
    const int current = m_Stack.back();
    dynamic_array<TypeTreeNode>& nodes = m_Tree.Nodes();
    const int childLevel = nodes[current].m_Level + 1;
    // Every node after the current one is its descendant: the last one at
    // the child level is the last child.
    for (int i = int(nodes.size()) - 1; i > current; --i)
    {
        if (nodes[i].m_Level == childLevel)
        {
            nodes[i].m_MetaFlag |= kMetaAlignBytes;
            nodes[current].m_MetaFlag |= kMetaAnyChildUsesAlignBytes;
            return;
        }
    }
}

void TypeTreeGenerateVisitor::TransferTypelessData(const char* name, uint32_t metaFlags)
{
    BeginArray(name, "TypelessData", nullptr, metaFlags);
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    SetByteSize(1);
    EndTransfer();
    SetByteSize(-1);
    EndTransfer();
    // The blob has closed, so the enclosing node is on top and the blob is its last child.
    Align();
}
