#pragma once

// An intrusive doubly linked list: each node names the object it belongs to,
// and the list is closed by a sentinel node (no owner) held by the list. The
// owners link and unlink their own nodes; an unlinked node has null links.
template<class T>
class ListNode
{
public:
    explicit ListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }
    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrev() const { return m_Prev; }

    // Joins the neighbours and clears the node's links; nothing when unlinked.
    void RemoveFromList()
    {
        if (m_Next == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    // Unlinks the node, then inserts it before position.
    void InsertBefore(ListNode& position)
    {
        RemoveFromList();
        m_Prev = position.m_Prev;
        m_Next = &position;
        m_Prev->m_Next = this;
        position.m_Prev = this;
    }

private:
    template<class>
    friend class List;
    T* m_Owner;
    ListNode* m_Prev = nullptr;
    ListNode* m_Next = nullptr;
};

template<class T>
class List
{
public:
    typedef ListNode<T> Node;

    List() { m_Head.m_Prev = m_Head.m_Next = &m_Head; }
    // Nodes still linked are unlinked, not left pointing at a dead sentinel.
    ~List() { UnlinkAll(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }
    void PushBack(Node& node) { node.InsertBefore(m_Head); }
    void PushFront(Node& node) { node.InsertBefore(*m_Head.m_Next); }
    // The first node, or the end marker when empty.
    Node* Begin() { return m_Head.m_Next; }
    Node* End() { return &m_Head; }
    // Sets every node's links to null and empties the list.
    void UnlinkAll()
    {
        Node* node = m_Head.m_Next;
        while (node != &m_Head)
        {
            Node* next = node->m_Next;
            node->m_Prev = node->m_Next = nullptr;
            node = next;
        }
        m_Head.m_Prev = m_Head.m_Next = &m_Head;
    }

private:
    Node m_Head;
};
