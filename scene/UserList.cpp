/*
 * Keeps both ends of a link in step while records move about in unordered arrays. A link to a node
 * is one record plus the list and index stored in the node; a link between two lists is one record
 * in each, holding the other's index. Removal fills the gap with the last record, so indices
 * change and the far end is corrected at once.
 */
#include "scene/UserList.h"
#include "scene/GameObject.h"
#include <algorithm>

void UserListNode::Clear()
{
    if (m_List != nullptr)
        m_List->RemoveAt(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

void UserList::Append(const Entry& entry)
{
    // Capacity doubles from 1.
    if (m_Entries.size() == m_Entries.capacity())
        m_Entries.reserve(std::max<size_t>(1, m_Entries.capacity() * 2));
    m_Entries.push_back(entry);
}

void UserList::AddUser(UserListNode& node)
{
    // Leaving first matters when the node is already in this list: with three records, the new
    // index is 2, not 3.
    node.Clear();
    node.m_List = this;
    node.m_Index = int32_t(m_Entries.size());
    Append(Entry{&node, -1});
}

void UserList::AddMutual(UserList& other)
{
    // Both sizes are read before either append, as each is the index its new record will get. With
    // sizes 2 and 5, this list stores back index 5 and the other stores 2.
    const int32_t thisCount = int32_t(m_Entries.size());
    const int32_t otherCount = int32_t(other.m_Entries.size());
    Append(Entry{&other, otherCount});
    other.Append(Entry{this, thisCount});
}

// Leaves the removed record's far end untouched; callers reset or drop it themselves.
void UserList::RemoveAt(int index)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    const int last = int(m_Entries.size()) - 1;
    if (index != last)
    {
        const Entry moved = m_Entries[last];
        m_Entries[index] = moved;
        if (moved.IsNode())
            moved.AsNode()->m_Index = index;
        else
            moved.AsList()->m_Entries[moved.backIndex].backIndex = index;
    }
    m_Entries.pop_back();
}

void UserList::Clear()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.IsNode())
        {
            entry.AsNode()->m_List = nullptr;
            entry.AsNode()->m_Index = -1;
        }
        else
        {
            // Removing the back record may move another record of that list,
            // whose back link points into this list: repair it through RemoveAt.
            entry.AsList()->RemoveAt(entry.backIndex);
        }
    }
    m_Entries.clear_dealloc();
}

void UserList::SendMessage(const MessageIdentifier& message)
{
    // position counts the records still to visit; the next one is at position - 1.
    int position = int(m_Entries.size());
    while (position > 0)
    {
        const Entry& entry = m_Entries[position - 1];
        Object* owner = entry.IsNode() ? entry.AsNode()->GetOwner() : entry.AsList()->GetOwner();
        if (owner != nullptr)
        {
            MessageData data;
            Quarn::SendMessageToObject(*owner, message, data);
        }
        // The receiver may have shrunk the list: if five records become three during the first
        // call, the next visited is index 2, not 3.
        position = std::min(int(m_Entries.size()), position - 1);
    }
}
