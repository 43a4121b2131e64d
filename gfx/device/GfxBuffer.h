#pragma once
#include <cstddef>
#include <cstdint>

// A node of a circular doubly linked list. The device keeps its live buffers
// in two such lists, each closed by a sentinel node of its own.
class GfxBufferListNode
{
public:
    GfxBufferListNode() = default;
    GfxBufferListNode(const GfxBufferListNode&) = delete;
    GfxBufferListNode& operator=(const GfxBufferListNode&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    GfxBufferListNode* GetNext() const { return m_Next; }
    GfxBufferListNode* GetPrev() const { return m_Prev; }

    // Makes this node an empty list (a sentinel).
    void MakeSentinel() { m_Prev = m_Next = this; }
    // Links the node right after position, unlinking it first when it is linked.
    void InsertAfter(GfxBufferListNode& position);
    void RemoveFromList();

private:
    GfxBufferListNode* m_Prev = nullptr;
    GfxBufferListNode* m_Next = nullptr;
};

// A device buffer: what every buffer records, whatever the back end.
class GfxBuffer : public GfxBufferListNode
{
public:
    // A buffer deleted while still registered leaves its list.
    virtual ~GfxBuffer() { RemoveFromList(); }

    size_t GetBufferSize() const { return m_BufferSize; }
    int GetUsage() const { return m_Usage; }
    int GetMode() const { return m_Mode; }
    // Gives the buffer fresh storage of the same size when the back end
    // places ring-buffer writes into storage the GPU may still read; the
    // default keeps the storage and answers the buffer itself.
    virtual GfxBuffer* RenewStorage() { return this; }

protected:
    size_t m_BufferSize = 0;   // bytes
    int m_Usage = 0;
    int m_Mode = 0;
};

class VertexBuffer : public GfxBuffer {};
class IndexBuffer : public GfxBuffer {};
