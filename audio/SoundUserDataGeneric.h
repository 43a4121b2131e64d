#pragma once
// The record the engine attaches to kit sounds and channels as their user
// data: a type tag and the owner (a sound record or a channel record). The
// tag is the CRC-32 of the owner type's string, computed once per type; a
// reader that expects another type finds no owner.
#include <cstdint>

// The type strings of the two owners.
extern const char kSoundHandleInstanceUserDataString[];
extern const char kSoundChannelInstanceUserDataString[];

struct SoundUserDataGeneric
{
    uint32_t m_TypeTag = 0;
    void* m_Owner = nullptr;

    // Each owner type gives its string by a specialisation beside its class.
    template<class T>
    static const char* GetUserDataString();

    // The CRC-32 of a type string, without its terminator.
    static uint32_t TagOf(const char* typeString);

    // Computed on first use, under the one-time guard of a local static.
    template<class T>
    static uint32_t GetTypeTag()
    {
        static const uint32_t tag = TagOf(GetUserDataString<T>());
        return tag;
    }

    template<class T>
    void SetOwner(T* owner)
    {
        m_TypeTag = GetTypeTag<T>();
        m_Owner = owner;
    }

    // The owner, or null when the record is of another type.
    template<class T>
    T* GetOwner() const
    {
        return m_TypeTag == GetTypeTag<T>() ? static_cast<T*>(m_Owner) : nullptr;
    }

    // The owner of a kit object's user data (null for none).
    template<class T>
    static T* OwnerOf(const void* userData)
    {
        return userData != nullptr ? static_cast<const SoundUserDataGeneric*>(userData)->GetOwner<T>() : nullptr;
    }
};
