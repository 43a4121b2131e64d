/*
 * Links and unlinks nodes of a ring in constant time; a null next pointer marks an unlinked node,
 * so repeated removal does nothing.
 */
#include "gfx/device/GfxBuffer.h"

void GfxBufferListNode::InsertAfter(GfxBufferListNode& position)
{
    if (&position == this)
        return;
    RemoveFromList();
    m_Prev = &position;
    m_Next = position.m_Next;
    m_Next->m_Prev = this;
    position.m_Next = this;
}

void GfxBufferListNode::RemoveFromList()
{
    if (m_Next == nullptr)
        return;
    m_Prev->m_Next = m_Next;
    m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
}
