#include "scriptapi/text/FontBindings.h"
#include "scriptapi/EngineImage.h"

namespace QuarnEngine
{
FontStatics* GetFontStatics() { return mrt::StaticFields<FontStatics>(mrt::GetClass<Font>()); }

void FontTextureRebuildCallback::Invoke() { mrt::InvokeDelegate(this, nullptr); }

void Font::add_textureRebuilt(mrt::corlib::Action1<Font*>* value)
{
    FontStatics* s = GetFontStatics();
    s->textureRebuilt = static_cast<mrt::corlib::Action1<Font*>*>(mrt::DelegateCombine(s->textureRebuilt, value));
}

void Font::remove_textureRebuilt(mrt::corlib::Action1<Font*>* value)
{
    FontStatics* s = GetFontStatics();
    s->textureRebuilt = static_cast<mrt::corlib::Action1<Font*>*>(mrt::DelegateRemove(s->textureRebuilt, value));
}

void Font::InvokeTextureRebuilt_Internal(Font* font)
{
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
    c.Method<&Font::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal",
                                                   mrt::kMethodPrivate | mrt::kMethodHideBySig);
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
