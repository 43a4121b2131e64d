/*
 * Turns native values into managed text along two paths: a fixed format text with an argument
 * array, and a single float with its own number format. FormatArray copies the items into a
 * managed array of the same length and passes it on through QuarnString::Format.
 */
#include "scriptapi/math/QuarnString.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/EngineImage.h"

namespace QuarnEngine
{
mrt::String* QuarnString::Format(mrt::String* fmt, mrt::ArrayOf<mrt::Object*>* args)
{
    return mrt::StringFormat(fmt, args);
}

mrt::String* FormatArray(const char* fixedText, mrt::Object* const* items, int32_t count)
{
    auto* args = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), count);
    for (int32_t i = 0; i < count; ++i)
        args->Items()[i] = items[i];
    return QuarnString::Format(mrt::StringNew(fixedText), args);
}

mrt::String* FloatText(float value, mrt::String* format)
{
    mrt::corlib::PrimitiveText<float> text{value};
    return text.ToStringFormat(format);
}

MRT_CLASS(QuarnString, mrt::Object, kQuarnEngineImage, "QuarnEngine", "QuarnString")
{
    // Sealed together with abstract is how metadata marks a static class, which can be neither
    // instantiated nor derived from.
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed | mrt::kTypeAttrAbstract);
    c.Method<&QuarnString::Format>("Format");
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkQuarnStringClass() {}
} // namespace QuarnEngine
