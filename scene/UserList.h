#pragma once
#include "core/memory/DynamicArray.h"
#include "scene/MessageIdentifier.h"
#include <cstdint>

// Two-way links between used objects and their users: motions, avatars and
// animator controllers own a list; an animator owns nodes. A list's records
// point at the other side (another list, or a node) with the index of the back
// link there, so either side can leave in constant time.

class Object;
class UserList;

// One-way user: belongs to at most one list.
class UserListNode
{
public:
    explicit UserListNode(Object* owner) : m_Owner(owner) {}
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    // Leaves its list (nothing when detached).
    void Clear();
    bool IsInList() const { return m_List != nullptr; }
    UserList* GetList() const { return m_List; }
    int GetIndex() const { return m_Index; }
    Object* GetOwner() const { return m_Owner; }

private:
    friend class UserList;
    Object* m_Owner;
    UserList* m_List = nullptr;
    int32_t m_Index = -1;
};

class UserList
{
public:
    // The other side of a record: a list, or a node when backIndex is -1.
    struct Entry
    {
        void* other;
        int32_t backIndex;

        bool IsNode() const { return backIndex == -1; }
        UserList* AsList() const { return static_cast<UserList*>(other); }
        UserListNode* AsNode() const { return static_cast<UserListNode*>(other); }
    };

    // The records carry the given label.
    UserList(Object* owner, MemLabelIdentifier label) : m_Owner(owner), m_Entries(label) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    // Detaches the node from its previous list, then appends it.
    void AddUser(UserListNode& node);
    // Links the two lists both ways.
    void AddMutual(UserList& other);
    // Swap-removes record i, repairing the back link of the record moved into it.
    void RemoveAt(int index);
    // Detaches every node, removes the back records of linked lists, frees the records.
    void Clear();
    // Sends the message (no argument) to the owner of every record, last
    // first; users may leave the list while it is notified.
    void SendMessage(const MessageIdentifier& message);

    int GetSize() const { return int(m_Entries.size()); }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }
    Object* GetOwner() const { return m_Owner; }

private:
    void Append(const Entry& entry);

    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};
