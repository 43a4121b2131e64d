#pragma once
#include <vector>

// An empty vector that a Transfer borrows to hold stored entries (component
// or child references) until it resolves them. It is kept per thread and per
// element type and handed out cleared but with its storage, so that reading
// many objects of a file in a row does not allocate once per object (the
// exact-count resize of a read keeps storage of exactly the wanted size). A
// nested borrow on the same thread gets a vector of its own.
template<class T>
class ReadScratch
{
public:
    ReadScratch()
    {
        Slot& slot = ThreadSlot();
        if (!slot.borrowed)
        {
            slot.borrowed = true;
            m_Slot = &slot;
            m_Vector = &slot.vector;
            m_Vector->clear();
        }
        else
            m_Vector = &m_Own;
    }
    ~ReadScratch()
    {
        if (m_Slot != nullptr)
            m_Slot->borrowed = false;
    }
    ReadScratch(const ReadScratch&) = delete;
    ReadScratch& operator=(const ReadScratch&) = delete;

    std::vector<T>& Get() { return *m_Vector; }

private:
    struct Slot
    {
        std::vector<T> vector;
        bool borrowed = false;
    };
    static Slot& ThreadSlot()
    {
        thread_local Slot slot;
        return slot;
    }

    Slot* m_Slot = nullptr;
    std::vector<T>* m_Vector = nullptr;
    std::vector<T> m_Own;
};
