#pragma once
// QuarnEngine.Resolution: a display mode's width, height and refresh rate.
#include "platform/runtime/Mrt.h"
#include <cstdint>

namespace QuarnEngine
{
struct Resolution
{
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    int32_t get_width() const { return m_Width; }
    void set_width(int32_t value) { m_Width = value; }
    int32_t get_height() const { return m_Height; }
    void set_height(int32_t value) { m_Height = value; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
    void set_refreshRate(int32_t value) { m_RefreshRate = value; }
    // The components through QuarnString::Format with the type's fixed format text.
    mrt::String* ToString() const;
};

static_assert(sizeof(Resolution) == 12);
} // namespace QuarnEngine
