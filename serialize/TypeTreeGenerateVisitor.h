/*
 * Describes the shape of a type instead of moving its data. Transfer finds the type name, opens a
 * node, lets TransferData choose the children at compile time, and closes the node. Class types
 * recurse by calling their own Transfer with this visitor, so nesting in the tree follows nesting
 * in the code. Containers are described by one made-up element, never by their contents.
 */
#pragma once
#include "serialize/SerializeTraits.h"
#include "serialize/TypeTree.h"
#include <cstdint>
#include <string>
#include <vector>

// The type-tree back end: every field a Transfer names becomes a node (type
// name, field name, byte size, index, meta flags); alignment marks the field
// after which it happens with 0x4000 and its ancestors with 0x8000.
class TypeTreeGenerateVisitor
{
public:
    // The tree is held by reference and must outlive the visitor. Without an object start no byte
    // offsets are stored, not even for the second range.
    TypeTreeGenerateVisitor(TypeTree& tree, uint32_t flags, const void* objectStart = nullptr, size_t instanceSize = 0)
        : m_Flags(flags), m_Tree(tree), m_ObjectStart(static_cast<const char*>(objectStart)), m_ObjectSize(instanceSize) {}

    // A second address range for data outside the object (script fields).
    void SetSecondRange(const void* start, size_t size) { m_SecondStart = static_cast<const char*>(start); m_SecondSize = size; }

    uint32_t GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    TypeTree& GetTree() { return m_Tree; }

    // Both answers are false, so code that runs only while reading or writing is skipped when a
    // layout is generated.
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapping() const { return false; }
    bool DidReadLastField() const { return false; }
    // Claims the current version, so a Transfer with branches for older versions describes only
    // its present layout.
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionAtMost(int) const { return false; }
    // Pushed flags leave no trace here: a node's flags come from its BeginTransfer argument and
    // its parent.
    void PushMetaFlag(uint32_t) {}
    void PopMetaFlag() {}

    void BeginTransfer(const char* name, const char* typeName, const void* address, uint32_t metaFlags);
    void EndTransfer();
    void BeginArray(const char* name, const char* typeName, const void* sizeAddress, uint32_t metaFlags);
    void EndArray();
    void SetVersion(int version);
    void SetByteSize(int32_t size);
    void Align();
    void TransferTypelessData(const char* name, uint32_t metaFlags);

    // The typeless blob of a Transfer: one node for size and data.
    void TransferTypelessDataSize(int32_t&, const char* name, uint32_t metaFlags = 0) { TransferTypelessData(name, metaFlags); }
    // The node was already made by TransferTypelessDataSize, so the data half adds nothing.
    void TransferTypelessData(int32_t, const void*) {}

    template<class T>
    void Transfer(T& value, const char* name, uint32_t metaFlags = 0)
    {
        // The local string keeps the text alive until the nested call returns.
        const std::string typeName = SerializeTypeName<T>();
        TransferWithTypeName(value, name, typeName.c_str(), metaFlags);
    }

    template<class T>
    void TransferWithTypeName(T& value, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        BeginTransfer(name, typeName, &value, metaFlags);
        TransferData(value);
        EndTransfer();
    }

    template<class T>
    void TransferData(T& value)
    {
        // A leaf replaces the starting size of 0 with its own, so a 4-byte integer adds 4 to its
        // parent when it closes.
        if constexpr (kIsBasicValue<T>)
            SetByteSize(int32_t(sizeof(T)));
        else if constexpr (IsStdString<T>::value)
        {
            // The 0x1 flag also reaches the size and data nodes, because children inherit flags.
            BeginArray("Array", "Array", nullptr, 0x1);
            char c = 0;
            TransferElement(c);
            EndArray();
            // The array has closed and the string node is on top: the array gets 0x4000 and the
            // string 0x8000.
            Align();
        }
        else if constexpr (kIsSequence<T>)
        {
            (void)value;
            BeginArray("Array", "Array", nullptr, 0);
            // A default-constructed element is enough, so an empty container yields the same nodes
            // as a full one. The element type must be default constructible.
            typename SequenceElement<T>::type element{};
            TransferElement(element);
            EndArray();
        }
        else if constexpr (IsStdPair<T>::value)
        {
            Transfer(value.first, "first");
            Transfer(value.second, "second");
        }
        else if constexpr (IsPPtr<T>::value)
        {
            // Locals lie outside the object, so these two nodes get no byte offset. Their sizes
            // still add up: 4 + 8 = 12.
            int32_t fileID = 0;
            int64_t pathID = 0;
            Transfer(fileID, "m_FileID", 0x1);
            Transfer(pathID, "m_PathID", 0x1);
        }
        else
            value.Transfer(*this);
    }

private:
    template<class E>
    void TransferElement(E& element)
    {
        const std::string typeName = SerializeTypeName<E>();
        // The address is null because an element has no fixed place inside the object.
        BeginTransfer("data", typeName.c_str(), nullptr, 0);
        TransferData(element);
        EndTransfer();
    }

    uint32_t m_Flags;
    void* m_UserData = nullptr;
    TypeTree& m_Tree;
    // Indices of the open nodes, outermost first. Pointers would not survive the node array
    // growing.
    std::vector<int> m_Stack;
    const char* m_ObjectStart;
    size_t m_ObjectSize;
    const char* m_SecondStart = nullptr;
    size_t m_SecondSize = 0;
    int m_IndexCounter = 0;
};
