#pragma once
#include "text/Font.h"
#include <string>

// An ASCII text as UTF-16.
inline std::u16string U(const char* text)
{
    std::u16string out;
    for (; *text != '\0'; ++text)
        out.push_back(char16_t(uint8_t(*text)));
    return out;
}

// A static font for layout tests: every printable letter advances 10 and is
// 12 tall, a space advances 5, lines are 16 high, the font size is 16.
inline void FillStaticTestFont(Font& font)
{
    font.m_FontSize = 16;
    font.m_LineSpacing = 16.0f;
    for (int c = 33; c < 127; ++c)
    {
        CharacterInfo info;
        info.index = unsigned(c);
        info.uv = Rectf(float(c) / 128.0f, 0.0f, 1.0f / 128.0f, 1.0f);
        info.vert = Rectf(0.0f, 0.0f, 10.0f, -12.0f);
        info.width = 10.0f;
        font.m_CharacterRects.push_back(info);
    }
    CharacterInfo space;
    space.index = ' ';
    space.width = 5.0f;
    font.m_CharacterRects.push_back(space);
    font.RebuildCharacterLookup();
}
