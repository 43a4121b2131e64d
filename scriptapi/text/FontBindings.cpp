/*
 * Connects the script-side font class to the engine font: two queries pass through internal-call
 * slots to natives that unwrap the engine object, while the rebuild notification travels the other
 * way, from engine to scripts. Subscribers of the static event live in one FontStatics record
 * shared by all fonts, and each font may also hold a callback of its own. The class registrations
 * below publish names and flags to the runtime, and the internal calls are registered from the
 * list in the header.
 */
#include "scriptapi/text/FontBindings.h"
#include "scriptapi/EngineImage.h"
#include "text/Font.h"

namespace icall
{
bool Font_HasCharacter(QuarnEngine::Font* self, char16_t c) { return UnwrapSelfOrRaise<::Font>(self)->HasCharacter(c); }
bool Font_get_dynamic(QuarnEngine::Font* self) { return UnwrapSelfOrRaise<::Font>(self)->IsDynamic(); }
} // namespace icall

namespace QuarnEngine
{
bool Font::HasCharacter(char16_t c) { return QUARN_ICALL(Font_HasCharacter)(this, c); }
bool Font::get_dynamic() { return QUARN_ICALL(Font_get_dynamic)(this); }

FontStatics* GetFontStatics() { return mrt::StaticFields<FontStatics>(mrt::GetClass<Font>()); }

// The delegate takes no arguments, so null stands in for the argument list.
void FontTextureRebuildCallback::Invoke() { mrt::InvokeDelegate(this, nullptr); }

void Font::add_textureRebuilt(mrt::corlib::Action1<Font*>* value)
{
    FontStatics* s = GetFontStatics();
    // DelegateCombine hands back the combined delegate, so the result has to be stored again; the
    // cast restores the type it returns as a base.
    s->textureRebuilt = static_cast<mrt::corlib::Action1<Font*>*>(mrt::DelegateCombine(s->textureRebuilt, value));
}

void Font::remove_textureRebuilt(mrt::corlib::Action1<Font*>* value)
{
    FontStatics* s = GetFontStatics();
    s->textureRebuilt = static_cast<mrt::corlib::Action1<Font*>*>(mrt::DelegateRemove(s->textureRebuilt, value));
}

void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    // The event is read once into a local, so the delegate tested for null is the one invoked.
    if (mrt::corlib::Action1<Font*>* event = GetFontStatics()->textureRebuilt)
        event->Invoke(font);
    if (font == nullptr)
        mrt::RaiseNullReference();
    if (font->m_FontTextureRebuildCallback != nullptr)
        font->m_FontTextureRebuildCallback->Invoke();
}

MRT_CLASS(Font, Object, kQuarnEngineImage, "QuarnEngine", "Font")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.StaticField("textureRebuilt", &FontStatics::textureRebuilt, mrt::kFieldPrivate);
    c.Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, mrt::kFieldPrivate);
    c.Method<&Font::get_textureRebuildCallback>("get_textureRebuildCallback", kManagedSpecial);
    c.Method<&Font::set_textureRebuildCallback>("set_textureRebuildCallback", kManagedSpecial);
    c.Method<&Font::add_textureRebuilt>("add_textureRebuilt", kManagedSpecial);
    c.Method<&Font::remove_textureRebuilt>("remove_textureRebuilt", kManagedSpecial);
    // The engine finds this method by its registered name, so the string must stay as it is even
    // if the C++ method is renamed.
    c.Method<&Font::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal",
                                                   mrt::kMethodPrivate | mrt::kMethodHideBySig);
    c.Method<&Font::HasCharacter>("HasCharacter", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&Font::get_dynamic>("get_dynamic", kManagedSpecial);
}

MRT_CLASS(FontTextureRebuildCallback, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine",
          "Font/FontTextureRebuildCallback")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&FontTextureRebuildCallback::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual |
                                                                mrt::kMethodNewSlot | mrt::kMethodHideBySig);
}

MRT_ACTION_INSTANCE(Font*)

// Referenced by the registration of the internal calls, so that these
// classes are linked wherever the natives are.
void LinkFontClass() {}
} // namespace QuarnEngine

// The same list declares the slots in the header, so a native added there is registered here too.
void RegisterFontInternalCalls() { QUARN_FONT_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
