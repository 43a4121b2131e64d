/*
 * Walks an object's fields through their Transfer methods and passes each PPtr it meets to a
 * functor. TransferField puts a field's meta flags in force around TransferData, which chooses by
 * type: containers and pairs recurse into their elements, and other classes run their own Transfer
 * with this visitor, which leads back to TransferField. The flag stack is shared along that path,
 * so each push needs its pop.
 */
#pragma once
#include "serialize/SerializeTraits.h"
#include <cstdint>
#include <vector>

// The reference remap back end: only references do work. Each reference is
// handed to the functor with the meta flags in force (the OR of the flags of
// every enclosing field); with write-back the answer replaces it.
class PPtrRemapVisitor
{
public:
    PPtrRemapVisitor(GenerateIDFunctor& functor, bool writeBack, uint32_t flags = 0)
        : m_Flags(flags), m_Functor(functor), m_WriteBack(writeBack)
    {
        // This base entry lets GetMetaFlags read back() outside any field; PopMetaFlag leaves it
        // in place.
        m_MetaStack.push_back(0);
    }

    uint32_t GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    uint32_t GetMetaFlags() const { return m_MetaStack.back(); }
    GenerateIDFunctor& GetFunctor() const { return m_Functor; }
    // Whether the functor's answers replace the references.
    bool GetWriteBack() const { return m_WriteBack; }

    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapping() const { return true; }
    bool DidReadLastField() const { return false; }
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionAtMost(int) const { return false; }
    void Align() {}
    void TransferTypelessDataSize(int32_t&, const char*, uint32_t = 0) {}
    void TransferTypelessData(int32_t, const void*) {}

    // Flags accumulate inwards: pushing 0x40 inside 0x1 puts 0x41 in force, and the pop brings
    // back 0x1.
    void PushMetaFlag(uint32_t flags) { m_MetaStack.push_back(flags | m_MetaStack.back()); }
    void PopMetaFlag() { if (m_MetaStack.size() > 1) m_MetaStack.pop_back(); }

    template<class T>
    void Transfer(T& value, const char*, uint32_t metaFlags = 0) { TransferField(value, metaFlags); }
    template<class T>
    void TransferWithTypeName(T& value, const char*, const char*, uint32_t metaFlags = 0) { TransferField(value, metaFlags); }

    template<class T>
    void TransferField(T& value, uint32_t metaFlags)
    {
        // Plain values and strings hold no references, so they leave before the flag stack is
        // touched.
        if constexpr (kIsBasicValue<T> || IsStdString<T>::value)
            return;
        else
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            TransferData(value);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }

    template<class T>
    void TransferData(T& value)
    {
        if constexpr (kIsBasicValue<T> || IsStdString<T>::value)
            return;
        else if constexpr (IsPPtr<T>::value)
        {
            // The functor is called even without write-back, because a collector needs the visit
            // and not the answer.
            const int newID = m_Functor.GenerateInstanceID(value.GetInstanceID(), GetMetaFlags());
            if (m_WriteBack)
                value.SetInstanceID(newID);
        }
        else if constexpr (IsStdVector<T>::value || IsDynamicArray<T>::value)
        {
            typedef typename T::value_type Element;
            // Elements go straight to TransferData, so they run under the flags of the field that
            // holds the container.
            if constexpr (!kIsBasicValue<Element>)
                for (auto& element : value)
                    TransferData(element);
        }
        else if constexpr (IsStdSet<T>::value || IsStdMap<T>::value)
        {
            typedef typename SequenceElement<T>::type Element;
            if constexpr (!kIsBasicValue<Element>)
            {
                // Keys are constant: remap copies and rebuild on write-back.
                T remapped(value.get_allocator());
                // Without write-back this loop still serves to show each reference to the functor,
                // and the copy is dropped. In a std::set or std::map, two keys that remap to the
                // same ID leave one entry, the first inserted.
                for (auto& entry : value)
                {
                    Element element(entry);
                    TransferData(element);
                    remapped.insert(std::move(element));
                }
                // The copy was built with the container's own allocator, so the two can exchange
                // contents.
                if (m_WriteBack)
                    value.swap(remapped);
            }
        }
        else if constexpr (IsStdPair<T>::value)
        {
            TransferData(value.first);
            TransferData(value.second);
        }
        else
            value.Transfer(*this);
    }

private:
    uint32_t m_Flags;
    void* m_UserData = nullptr;
    GenerateIDFunctor& m_Functor;
    std::vector<uint32_t> m_MetaStack;
    bool m_WriteBack;
};
