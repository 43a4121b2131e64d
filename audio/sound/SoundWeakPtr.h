#pragma once
#include "core/memory/MemoryLabels.h"
#include "core/utility/WeakPtrSharedData.h"

// Weak pointers of the sound layer: one pointer to a shared record that
// names the target, or null. The target makes the shared record in its
// constructor (holding the first reference itself) and clears it when it is
// destroyed or disposed, so every pointer left then reaches nothing. A
// pointer never keeps its target alive; the count only tells the target
// whether pointers other than its own remain.
template<class T>
class SoundWeakPtr
{
public:
    class SharedData : public WeakPtrSharedData
    {
    public:
        explicit SharedData(T* target) : WeakPtrSharedData(kMemAudio), m_Target(target) {}
        virtual T* GetTarget() const { return m_Target; }
        void ClearTarget() { m_Target = nullptr; }

    private:
        T* m_Target;
    };

    SoundWeakPtr() = default;
    explicit SoundWeakPtr(SharedData* shared) : m_Shared(shared)
    {
        if (m_Shared != nullptr)
            m_Shared->AddRef();
    }
    SoundWeakPtr(const SoundWeakPtr& other) : SoundWeakPtr(other.m_Shared) {}
    ~SoundWeakPtr() { Drop(); }

    SharedData* GetSharedData() const { return m_Shared; }
    // The target, or null when there is none (or it went away).
    T* GetTarget() const { return m_Shared != nullptr ? m_Shared->GetTarget() : nullptr; }
    bool operator==(const SoundWeakPtr& other) const { return m_Shared == other.m_Shared; }

protected:
    // Points at another shared record (taking its reference first).
    void Reset(SharedData* shared)
    {
        if (shared != nullptr)
            shared->AddRef();
        Drop();
        m_Shared = shared;
    }
    void Drop()
    {
        if (m_Shared != nullptr)
            m_Shared->Release();
        m_Shared = nullptr;
    }

    SharedData* m_Shared = nullptr;
};
