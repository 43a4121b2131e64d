#pragma once
// The native form of a GUI content (text, tooltip, image) that style drawing,
// measuring and the controls take, and the UTF-16 text it carries.
#include <cstdint>

namespace QuarnEngine
{
struct GUIContent;
}
namespace mrt
{
struct String;
}

// UTF-16 text that either owns its buffer or borrows the characters of a
// managed string (which must then outlive it). An empty text has no buffer.
struct UTF16String
{
    char16_t* text = nullptr;
    int32_t length = 0;
    bool owns = false;

    UTF16String() = default;
    // Converted into an owned buffer; null or empty input gives empty text.
    explicit UTF16String(const char* utf8);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Borrows the characters of a managed string (null or empty: empty text).
    void BorrowFrom(mrt::String* managed);
    // Borrows the given units (the caller keeps them alive).
    void Borrow(const char16_t* units, int32_t count);
    // Copies the given units into an owned buffer.
    void Assign(const char16_t* units, int32_t count);
    void Clear();
    bool IsEmpty() const { return length == 0; }
};

// Text, tooltip and image (a texture's instance ID, 0 for none).
struct GUIContent
{
    UTF16String m_Text;
    UTF16String m_Tooltip;
    int32_t m_Image = 0;

    void Clear()
    {
        m_Text.Clear();
        m_Tooltip.Clear();
        m_Image = 0;
    }
};
using GUIContentNative = GUIContent;

// Fills the one shared native content from a managed content (text and
// tooltip borrowed from the managed strings, the image as the instance ID of
// a live texture) and answers it; valid until the next call. A null content
// logs "GUIContent is null. Use GUIContent.none." and gives empty content.
// Main thread only.
GUIContent& MonoGUIContentToTempNative(QuarnEngine::GUIContent* content);
