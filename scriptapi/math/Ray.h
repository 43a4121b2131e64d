#pragma once
// QuarnEngine.Ray: origin and direction (two Vector3), 24 bytes. Rays come
// built from engine calls; the direction is used as stored.
#include "scriptapi/math/Vector3.h"

namespace QuarnEngine
{
struct Ray
{
    Vector3 m_Origin;
    Vector3 m_Direction;

    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    // The components through QuarnString::Format with the type's fixed format text.
    mrt::String* ToString() const;
};

static_assert(sizeof(Ray) == 24);
} // namespace QuarnEngine
