#pragma once
// QuarnEngine.QuarnString: the scripting API's text formatter behind the
// ToString members of its value types. Format is the class library's
// String.Format of the same format text and argument array.
#include "platform/runtime/MrtCorlib.h"
#include <type_traits>

namespace QuarnEngine
{
// Method attributes of a public, non-virtual instance member.
inline constexpr uint16_t kManagedPublicMethod = mrt::kMethodPublic | mrt::kMethodHideBySig;

struct QuarnString : mrt::Object
{
    static mrt::String* Format(mrt::String* fmt, mrt::ArrayOf<mrt::Object*>* args);
};

// The object of one formatter argument: managed references as they are,
// values boxed.
template<class T>
mrt::Object* FormatArgument(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<mrt::Object*>(value);
    else
        return mrt::Box(mrt::GetClass<T>(), &value);
}

mrt::String* FormatArray(const char* fixedText, mrt::Object* const* items, int32_t count);

// QuarnString::Format of a fixed format text with the values in order.
template<class... T>
mrt::String* FormatValues(const char* fixedText, T... values)
{
    mrt::Object* items[] = {FormatArgument(values)...};
    return FormatArray(fixedText, items, static_cast<int32_t>(sizeof...(T)));
}

// The text of a float with a number format, as Single.ToString (format).
mrt::String* FloatText(float value, mrt::String* format);
} // namespace QuarnEngine
