#pragma once
#include <cstdint>

// Offsets of the four edges of a rectangle (borders, margins, paddings of GUI
// styles). Serialized as "RectOffset": m_Left, m_Right, m_Top, m_Bottom, each
// a signed 32-bit "int" (16 bytes, no alignment).
struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;

    int32_t GetHorizontal() const { return m_Left + m_Right; }
    int32_t GetVertical() const { return m_Top + m_Bottom; }

    static const char* GetTypeString() { return "RectOffset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};
static_assert(sizeof(RectOffset) == 16, "four 32-bit offsets");
