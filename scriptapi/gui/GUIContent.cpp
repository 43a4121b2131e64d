/*
 * Builds and reuses the text, image and tooltip triples that controls draw, and converts them to
 * the native form. Constructors and New make independent objects, while Temp rewrites one of three
 * shared temporaries held in the class statics, so string and texture overloads need no new
 * content object per call. The static constructor creates those temporaries and the shared empty
 * content. MonoGUIContentToTempNative fills a single native object from a script one, so its
 * result, like a Temp result, has to be used before the next conversion.
 */
#include "scriptapi/gui/GUIContent.h"
#include "core/log/LogOutput.h"
#include "gui/GUIContent.h"
#include "platform/runtime/MrtRegistry.h"
#include "render/textures/Texture.h"
#include "scene/Object.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/frame/NewOrRaise.h"

namespace QuarnEngine
{
namespace
{
mrt::String* EmptyString() { return mrt::StringNewUtf16(nullptr, 0); }
} // namespace

GUIContentStatics* GetGUIContentStatics()
{
    return mrt::StaticFields<GUIContentStatics>(mrt::GetClass<GUIContent>());
}

// The overloads that take text, image or tooltip run this first, so that any part they are not
// given has a defined default.
void GUIContent::Constructor()
{
    m_Text = EmptyString();
    m_Image = nullptr;
    m_Tooltip = EmptyString();
}

void GUIContent::Constructor(mrt::String* text)
{
    Constructor();
    // The argument replaces the default as it is: a null text is stored as null, not turned into
    // the empty string.
    m_Text = text;
}

void GUIContent::Constructor(Texture* image)
{
    Constructor();
    m_Image = image;
}

void GUIContent::Constructor(mrt::String* text, Texture* image)
{
    Constructor();
    m_Text = text;
    m_Image = image;
}

void GUIContent::Constructor(mrt::String* text, mrt::String* tooltip)
{
    Constructor();
    m_Text = text;
    m_Tooltip = tooltip;
}

void GUIContent::Constructor(mrt::String* text, Texture* image, mrt::String* tooltip)
{
    Constructor();
    m_Text = text;
    m_Image = image;
    m_Tooltip = tooltip;
}

void GUIContent::Constructor(GUIContent* src)
{
    m_Text = EmptyString();
    m_Tooltip = EmptyString();
    if (src == nullptr)
        mrt::RaiseNullReference();
    // Only references are copied, so both contents share the same strings and texture wrapper
    // until one of them is assigned new ones.
    m_Text = src->m_Text;
    m_Image = src->m_Image;
    m_Tooltip = src->m_Tooltip;
}

GUIContent* GUIContent::New()
{
    GUIContent* content = NewOrRaise<GUIContent>();
    content->Constructor();
    return content;
}

GUIContent* GUIContent::New(mrt::String* text)
{
    GUIContent* content = NewOrRaise<GUIContent>();
    content->Constructor(text);
    return content;
}

// Hands out the shared object itself, not a copy, so writing through its setters would change the
// empty content for every user. GUILayout also compares against this pointer to recognise "no
// content".
GUIContent* GUIContent::get_none() { return GetGUIContentStatics()->none; }

// Shares s_Text with the text and tooltip overload. After Temp("A", "tip"), Temp("B") returns the
// same object, now with "B" and an empty tooltip, and the pointer from the first call reads "B" as
// well.
GUIContent* GUIContent::Temp(mrt::String* text)
{
    GUIContent* temp = GetGUIContentStatics()->s_Text;
    temp->m_Text = text;
    // Without this reset the tooltip of an earlier call would show up on an unrelated control.
    temp->m_Tooltip = EmptyString();
    return temp;
}

GUIContent* GUIContent::Temp(mrt::String* text, mrt::String* tooltip)
{
    GUIContent* temp = GetGUIContentStatics()->s_Text;
    temp->m_Text = text;
    temp->m_Tooltip = tooltip;
    return temp;
}

// Writes only the image and tooltip; the text stays the empty string s_Image was constructed with,
// unless a caller has set it.
GUIContent* GUIContent::Temp(Texture* image)
{
    GUIContent* temp = GetGUIContentStatics()->s_Image;
    temp->m_Image = image;
    temp->m_Tooltip = EmptyString();
    return temp;
}

// Uses its own object, so a text-only or image-only temporary obtained earlier keeps its values.
GUIContent* GUIContent::Temp(mrt::String* text, Texture* image)
{
    GUIContent* temp = GetGUIContentStatics()->s_TextImage;
    temp->m_Text = text;
    temp->m_Image = image;
    temp->m_Tooltip = EmptyString();
    return temp;
}

// The statics keep whatever was last passed to Temp reachable, so this drops those texts and
// images. Text becomes null here rather than empty; the next Temp call that takes a text sets it
// again.
void GUIContent::ClearTempContents()
{
    GUIContentStatics* s = GetGUIContentStatics();
    s->s_Text->m_Text = nullptr;
    s->s_Text->m_Tooltip = EmptyString();
    s->s_Image->m_Image = nullptr;
    s->s_Image->m_Tooltip = EmptyString();
    s->s_TextImage->m_Text = nullptr;
    s->s_TextImage->m_Image = nullptr;
}

namespace
{
void GUIContentStaticConstructor()
{
    // Runs as part of class initialisation and takes the static block directly from the class
    // rather than through GetGUIContentStatics.
    GUIContentStatics* s = static_cast<GUIContentStatics*>(mrt::GetClass<GUIContent>()->staticFields);
    s->none = GUIContent::New(EmptyString());
    s->s_Text = GUIContent::New();
    s->s_Image = GUIContent::New();
    s->s_TextImage = GUIContent::New();
}
} // namespace

using GUIContentCtor = void (GUIContent::*)();
using GUIContentCtorText = void (GUIContent::*)(mrt::String*);
using GUIContentCtorImage = void (GUIContent::*)(Texture*);
using GUIContentCtorTextImage = void (GUIContent::*)(mrt::String*, Texture*);
using GUIContentCtorTextTooltip = void (GUIContent::*)(mrt::String*, mrt::String*);
using GUIContentCtorAll = void (GUIContent::*)(mrt::String*, Texture*, mrt::String*);
using GUIContentCtorCopy = void (GUIContent::*)(GUIContent*);

MRT_CLASS(GUIContent, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUIContent")
{
    c.Field("m_Text", &GUIContent::m_Text, mrt::kFieldPrivate);
    c.Field("m_Image", &GUIContent::m_Image, mrt::kFieldPrivate);
    c.Field("m_Tooltip", &GUIContent::m_Tooltip, mrt::kFieldPrivate);
    c.StaticField("s_Text", &GUIContentStatics::s_Text, mrt::kFieldPrivate);
    c.StaticField("s_Image", &GUIContentStatics::s_Image, mrt::kFieldPrivate);
    c.StaticField("s_TextImage", &GUIContentStatics::s_TextImage, mrt::kFieldPrivate);
    c.StaticField("none", &GUIContentStatics::none);
    c.StaticConstructor<&GUIContentStaticConstructor>();
    // All constructors register under the one name .ctor and differ only by signature; the casts
    // pick the C++ overload for each.
    c.Method<static_cast<GUIContentCtor>(&GUIContent::Constructor)>(".ctor", kManagedSpecial);
    c.Method<static_cast<GUIContentCtorText>(&GUIContent::Constructor)>(".ctor", kManagedSpecial);
    c.Method<static_cast<GUIContentCtorImage>(&GUIContent::Constructor)>(".ctor", kManagedSpecial);
    c.Method<static_cast<GUIContentCtorTextImage>(&GUIContent::Constructor)>(".ctor", kManagedSpecial);
    c.Method<static_cast<GUIContentCtorTextTooltip>(&GUIContent::Constructor)>(".ctor", kManagedSpecial);
    c.Method<static_cast<GUIContentCtorAll>(&GUIContent::Constructor)>(".ctor", kManagedSpecial);
    c.Method<static_cast<GUIContentCtorCopy>(&GUIContent::Constructor)>(".ctor", kManagedSpecial);
    c.Method<&GUIContent::get_text>("get_text", kManagedSpecial);
    c.Method<&GUIContent::set_text>("set_text", kManagedSpecial);
    c.Method<&GUIContent::get_image>("get_image", kManagedSpecial);
    c.Method<&GUIContent::set_image>("set_image", kManagedSpecial);
    c.Method<&GUIContent::get_tooltip>("get_tooltip", kManagedSpecial);
    c.Method<&GUIContent::set_tooltip>("set_tooltip", kManagedSpecial);
    c.Method<static_cast<GUIContent* (*)(mrt::String*)>(&GUIContent::Temp)>(
        "Temp", mrt::kMethodFamily | mrt::kMethodStatic | mrt::kMethodHideBySig);
    c.Method<static_cast<GUIContent* (*)(mrt::String*, mrt::String*)>(&GUIContent::Temp)>(
        "Temp", mrt::kMethodFamily | mrt::kMethodStatic | mrt::kMethodHideBySig);
    c.Method<static_cast<GUIContent* (*)(Texture*)>(&GUIContent::Temp)>(
        "Temp", mrt::kMethodFamily | mrt::kMethodStatic | mrt::kMethodHideBySig);
    c.Method<static_cast<GUIContent* (*)(mrt::String*, Texture*)>(&GUIContent::Temp)>(
        "Temp", mrt::kMethodFamily | mrt::kMethodStatic | mrt::kMethodHideBySig);
    c.Method<&GUIContent::ClearTempContents>("ClearTempContents",
                                             mrt::kMethodFamily | mrt::kMethodStatic | mrt::kMethodHideBySig);
}
} // namespace QuarnEngine

// Returns a reference to one function-level static, so a second conversion overwrites the first
// result. Callers that need two contents at once must copy the first.
GUIContent& MonoGUIContentToTempNative(QuarnEngine::GUIContent* content)
{
    static GUIContent s_Temp;
    // Clearing first means a null content yields an empty native content and not the one left from
    // the previous call.
    s_Temp.Clear();
    if (content == nullptr)
    {
        ReportError(LogModeWarning, __LINE__, "GUIContent is null. Use GUIContent.none.");
        return s_Temp;
    }
    s_Temp.m_Text.BorrowFrom(content->m_Text);
    s_Temp.m_Tooltip.BorrowFrom(content->m_Tooltip);
    // A dead texture wrapper counts as no image.
    Object* image = UnwrapOrNull(content->m_Image);
    // The native side refers to the texture by instance ID, with 0 standing for no image.
    s_Temp.m_Image = image != nullptr ? image->GetInstanceID() : 0;
    return s_Temp;
}
