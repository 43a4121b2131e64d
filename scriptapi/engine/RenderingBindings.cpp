// Natives of texture sizes, shader property IDs and material properties, the
// managed members that call them, and their registration.
#include "scriptapi/engine/RenderingBindings.h"
#include "platform/runtime/MrtRegistry.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/textures/Texture.h"
#include "render/textures/Texture2D.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scene/ClassRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingRuntime.h"
#include <string>

namespace
{

// Wraps the number without checking it. The -1 that stands for a null name is therefore passed on
// to the material like any other ID.
FastPropertyName PropertyName(int32_t nameID)
{
    return FastPropertyName(nameID);
}
} // namespace

int32_t GetShaderPropertyIDFromManagedString(mrt::String* name)
{
    // Null is answered before the conversion, so nothing is registered for it. An empty string is
    // not null and does go on to the registry.
    if (name == nullptr)
        return -1;
    // The local string owns the converted text, which keeps the pointer from c_str() valid for the
    // whole registry call below.
    const std::string text = ScriptingStringToCpp(reinterpret_cast<ScriptingStringPtr>(name));
    return FastPropertyName::GetOrRegisterIndex(text.c_str());
}

namespace icall
{
// Unwrapping comes first in these natives, so a wrapper that cannot be unwrapped raises and the
// engine accessor is never reached.
int32_t Texture_Internal_GetWidth(QuarnEngine::Texture* self)
{
    return UnwrapSelfOrRaise<::Texture>(self)->GetDataWidth();
}

int32_t Texture_Internal_GetHeight(QuarnEngine::Texture* self)
{
    return UnwrapSelfOrRaise<::Texture>(self)->GetDataHeight();
}

// Render textures have their own pair of natives because they are listed under their own managed
// class and unwrap to the engine's RenderTexture.
int32_t RenderTexture_Internal_GetWidth(QuarnEngine::RenderTexture* self)
{
    return UnwrapSelfOrRaise<::RenderTexture>(self)->GetDataWidth();
}

int32_t RenderTexture_Internal_GetHeight(QuarnEngine::RenderTexture* self)
{
    return UnwrapSelfOrRaise<::RenderTexture>(self)->GetDataHeight();
}

// Shares its conversion with the texture offset natives, so the same text leads to the same ID
// whichever way it comes in.
int32_t Shader_PropertyToID(mrt::String* name)
{
    return GetShaderPropertyIDFromManagedString(name);
}

QuarnEngine::Color Material_GetColor(QuarnEngine::Material* self, int32_t nameID)
{
    // The engine's saved colour and the managed Color are separate types, so the components are
    // carried over one by one in r, g, b, a order. The setter below does the reverse.
    const Quarn::QuarnSavedColor c = UnwrapSelfOrRaise<Quarn::Material>(self)->GetColor(PropertyName(nameID));
    return QuarnEngine::Color(c.r, c.g, c.b, c.a);
}

void Material_INTERNAL_CALL_SetColor(QuarnEngine::Material* self, int32_t nameID, QuarnEngine::Color& color)
{
    UnwrapSelfOrRaise<Quarn::Material>(self)->SetColor(PropertyName(nameID),
                                                       Quarn::QuarnSavedColor{color.r, color.g, color.b, color.a});
}

QuarnEngine::Texture* Material_GetTexture(QuarnEngine::Material* self, int32_t nameID)
{
    return WrapperOf<QuarnEngine::Texture>(UnwrapSelfOrRaise<Quarn::Material>(self)->GetTexture(PropertyName(nameID)));
}

void Material_SetTexture(QuarnEngine::Material* self, int32_t nameID, QuarnEngine::Texture* texture)
{
    // The two wrappers are treated differently. The material has to unwrap or the call raises,
    // while the texture may be absent and then reaches SetTexture as null.
    UnwrapSelfOrRaise<Quarn::Material>(self)->SetTexture(PropertyName(nameID), UnwrapOrNull<::Texture>(texture));
}

void Material_Internal_GetTextureOffset(QuarnEngine::Material* mat, mrt::String* name, QuarnEngine::Vector2& output)
{
    // The material is unwrapped before the name is looked up, so a call that raises here leaves no
    // new name in the registry.
    Quarn::Material* material = UnwrapSelfOrRaise<Quarn::Material>(mat);
    const Vector2f offset = material->GetTextureOffset(PropertyName(GetShaderPropertyIDFromManagedString(name)));
    output = QuarnEngine::Vector2(offset.x, offset.y);
}

void Material_INTERNAL_CALL_SetTextureOffset(QuarnEngine::Material* self, mrt::String* propertyName,
                                             QuarnEngine::Vector2& offset)
{
    Quarn::Material* material = UnwrapSelfOrRaise<Quarn::Material>(self);
    // The offset natives take the name itself and convert it here, unlike the colour, float and
    // texture natives, which receive an ID already made by PropertyToID.
    material->SetTextureOffset(PropertyName(GetShaderPropertyIDFromManagedString(propertyName)),
                               Vector2f(offset.x, offset.y));
}

void Material_SetFloat(QuarnEngine::Material* self, int32_t nameID, float value)
{
    UnwrapSelfOrRaise<Quarn::Material>(self)->SetFloat(PropertyName(nameID), value);
}

int32_t Material_HasProperty(QuarnEngine::Material* self, int32_t nameID)
{
    // The native returns an int32_t for a managed boolean, and the member turns it back with a
    // comparison against 0.
    return ScriptingBool(UnwrapSelfOrRaise<Quarn::Material>(self)->HasProperty(PropertyName(nameID)));
}

// Texture2D

namespace
{
::Texture2D* ReadableTexture(QuarnEngine::Texture2D* self)
{
    ::Texture2D* texture = UnwrapSelfOrRaise<::Texture2D>(self);
    // Callers use the result straight away, so this check depends on the raise not returning. Only
    // a readable texture gets past it.
    if (!texture->IsReadable())
        RaiseQuarnException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            texture->GetName());
    return texture;
}
} // namespace

// The order matters: produce the object, set defaults, initialise the storage, store the colour
// space, bind the wrapper, then finish with AfterLoad. Binding comes after the steps that can
// fail, so a failed creation never leaves the wrapper pointing at a half-made texture.
void Texture2D_Internal_Create(QuarnEngine::Texture2D* mono, int32_t width, int32_t height, int32_t format,
                               int32_t mipmap, int32_t linear, intptr_t nativeTex)
{
    Object* object = ProduceObject(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        RaiseQuarnException("Failed to create texture because of invalid parameters.");
    ::Texture2D* texture = static_cast<::Texture2D*>(object);
    // Runs before InitTexture and the colour space call, so the defaults cannot overwrite what
    // those two set.
    texture->ResetToDefaults();
    // The script's format number is cast without a range check, which leaves InitTexture to accept
    // or refuse it. The mipmap flag is turned into an option mask: non-zero gives kMipmapMask and
    // zero gives no options.
    if (!texture->InitTexture(width, height, TextureFormat(format), mipmap ? uint32_t(::Texture2D::kMipmapMask) : 0u, 1,
                              nativeTex))
    {
        // The object must be destroyed before the raise, because control does not come back and no
        // wrapper holds the texture yet.
        DestroySingleObject(texture);
        RaiseQuarnException("Failed to create texture because of invalid parameters.");
    }
    // The stored value is the inverse of the flag: linear true stores 0 and linear false stores 1.
    texture->SetStoredColorSpaceNoApply(linear ? 0 : 1);
    // Without a wrapper the binding is skipped, and the texture is still created and finished.
    if (mono != nullptr)
        BindScriptingObject(reinterpret_cast<ScriptingObjectPtr>(mono), texture);
    texture->AfterLoad(4);
}

void Texture2D_INTERNAL_CALL_SetPixel(QuarnEngine::Texture2D* self, int32_t x, int32_t y, QuarnEngine::Color& color)
{
    // Setting a pixel does not call UpdateImageDataAndUpload. That happens in Texture2D_Apply, so
    // a script can set many pixels and then apply them in one go.
    ReadableTexture(self)->SetPixel(0, x, y, ColorRGBAf(color.r, color.g, color.b, color.a));
}

void Texture2D_Apply(QuarnEngine::Texture2D* self, int32_t updateMipmaps, int32_t makeNoLongerReadable)
{
    // Apply passes through the same readability check as SetPixel. If makeNoLongerReadable leaves
    // the texture unreadable, a later SetPixel or Apply raises.
    ReadableTexture(self)->UpdateImageDataAndUpload(updateMipmaps != 0, makeNoLongerReadable != 0);
}

// Unwraps directly and skips the readability check, so an unreadable texture can still be given a
// new image. Bytes that fail to load are reported through the return value and not by an exception
// from this function.
int32_t Texture2D_LoadImage(QuarnEngine::Texture2D* self, mrt::ArrayOf<uint8_t>* data)
{
    ::Texture2D* texture = UnwrapSelfOrRaise<::Texture2D>(self);
    // A texture holding DXT data asks for the decoded image compressed again.
    const int format = texture->GetTextureFormat();
    // Both ends are included: formats 10, 11 and 12 ask for compression, while 9 and 13 do not. A
    // texture from the two-argument constructor was requested with format 5, so if it keeps that
    // format its image stays uncompressed.
    const bool compress = format >= 10 && format <= 12;
    // A null array and an empty one are treated alike. Both reach the loader as a null pointer
    // with size 0, and Items() and Length() are never called on a null array.
    const bool hasBytes = data != nullptr && data->Length() != 0;
    return ScriptingBool(texture->LoadImageFromMemory(hasBytes ? data->Items() : nullptr,
                                                      hasBytes ? size_t(data->Length()) : 0, compress, false));
}
} // namespace icall

namespace QuarnEngine
{
// The managed members below call through their slot and pass this as the explicit self argument of
// the native.
int32_t Texture::get_width() { return QUARN_ICALL(Texture_Internal_GetWidth)(this); }
int32_t Texture::get_height() { return QUARN_ICALL(Texture_Internal_GetHeight)(this); }
int32_t RenderTexture::get_width() { return QUARN_ICALL(RenderTexture_Internal_GetWidth)(this); }
int32_t RenderTexture::get_height() { return QUARN_ICALL(RenderTexture_Internal_GetHeight)(this); }

// Fixes everything but the size: format 5, mipmaps on, not linear, no native texture. Traced
// through the native, mipmap true selects kMipmapMask and linear false stores colour space 1.
void Texture2D::Constructor(int32_t width, int32_t height) { Internal_Create(this, width, height, 5, true, false, 0); }
void Texture2D::Internal_Create(Texture2D* mono, int32_t width, int32_t height, int32_t format, bool mipmap,
                                bool linear, intptr_t nativeTex)
{
    QUARN_ICALL(Texture2D_Internal_Create)(mono, width, height, format, mipmap, linear, nativeTex);
}
void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    // The internal call needs an address, and this local copy provides it. The same pattern is
    // used in SetColor and SetTextureOffset.
    Color value = color;
    INTERNAL_CALL_SetPixel(this, x, y, value);
}
void Texture2D::INTERNAL_CALL_SetPixel(Texture2D* self, int32_t x, int32_t y, Color& color)
{
    QUARN_ICALL(Texture2D_INTERNAL_CALL_SetPixel)(self, x, y, color);
}
bool Texture2D::LoadImage(mrt::ArrayOf<uint8_t>* data) { return QUARN_ICALL(Texture2D_LoadImage)(this, data) != 0; }
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    QUARN_ICALL(Texture2D_Apply)(this, updateMipmaps, makeNoLongerReadable);
}
// The short form updates the mipmaps and does not ask for the texture to become unreadable, so
// pixels can be edited again afterwards.
void Texture2D::Apply() { Apply(true, false); }

int32_t Shader::PropertyToID(mrt::String* name) { return QUARN_ICALL(Shader_PropertyToID)(name); }

Color Material::GetColor(int32_t nameID) { return QUARN_ICALL(Material_GetColor)(this, nameID); }
// The overloads by name go through PropertyToID, which registers unknown text. Even a read or a
// HasProperty that answers false can therefore add a name to the registry. Code that runs often
// can get the ID once and use the int32_t overload, which avoids converting the string on every
// call.
Color Material::GetColor(mrt::String* propertyName) { return GetColor(Shader::PropertyToID(propertyName)); }
void Material::SetColor(int32_t nameID, Color color)
{
    Color value = color;
    INTERNAL_CALL_SetColor(this, nameID, value);
}
void Material::SetColor(mrt::String* propertyName, Color color) { SetColor(Shader::PropertyToID(propertyName), color); }
void Material::INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color)
{
    QUARN_ICALL(Material_INTERNAL_CALL_SetColor)(self, nameID, color);
}
Texture* Material::GetTexture(int32_t nameID) { return QUARN_ICALL(Material_GetTexture)(this, nameID); }
Texture* Material::GetTexture(mrt::String* propertyName) { return GetTexture(Shader::PropertyToID(propertyName)); }
void Material::SetTexture(int32_t nameID, Texture* texture) { QUARN_ICALL(Material_SetTexture)(this, nameID, texture); }
void Material::SetTexture(mrt::String* propertyName, Texture* texture)
{
    SetTexture(Shader::PropertyToID(propertyName), texture);
}
Vector2 Material::GetTextureOffset(mrt::String* propertyName)
{
    // The native writes its result into this local through the reference. If it raises, the
    // function does not return and the zeros are never seen as an offset.
    Vector2 output(0.0f, 0.0f);
    Internal_GetTextureOffset(this, propertyName, output);
    return output;
}
void Material::Internal_GetTextureOffset(Material* mat, mrt::String* name, Vector2& output)
{
    QUARN_ICALL(Material_Internal_GetTextureOffset)(mat, name, output);
}
void Material::SetTextureOffset(mrt::String* propertyName, Vector2 offset)
{
    Vector2 value = offset;
    INTERNAL_CALL_SetTextureOffset(this, propertyName, value);
}
void Material::INTERNAL_CALL_SetTextureOffset(Material* self, mrt::String* propertyName, Vector2& offset)
{
    QUARN_ICALL(Material_INTERNAL_CALL_SetTextureOffset)(self, propertyName, offset);
}
void Material::SetFloat(int32_t nameID, float value) { QUARN_ICALL(Material_SetFloat)(this, nameID, value); }
void Material::SetFloat(mrt::String* propertyName, float value) { SetFloat(Shader::PropertyToID(propertyName), value); }
bool Material::HasProperty(int32_t nameID) { return QUARN_ICALL(Material_HasProperty)(this, nameID) != 0; }
bool Material::HasProperty(mrt::String* propertyName) { return HasProperty(Shader::PropertyToID(propertyName)); }

namespace
{
// The names the built-in shaders give their main colour and main texture.
mrt::StringLiteral g_MainColorName("_Color");
mrt::StringLiteral g_MainTextureName("_MainTex");
mrt::String* MainColorName() { return g_MainColorName.Get(); }
mrt::String* MainTextureName() { return g_MainTextureName.Get(); }
} // namespace

// Each shorthand is the by-name member with a fixed name. get_color, for instance, runs
// GetColor("_Color"), then PropertyToID, then GetColor with the resulting ID.
Color Material::get_color() { return GetColor(MainColorName()); }
void Material::set_color(Color value) { SetColor(MainColorName(), value); }
Texture* Material::get_mainTexture() { return GetTexture(MainTextureName()); }
void Material::set_mainTexture(Texture* value) { SetTexture(MainTextureName(), value); }
// The offset pair sends the name string straight to its native, with no PropertyToID call on the
// managed side.
Vector2 Material::get_mainTextureOffset() { return GetTextureOffset(MainTextureName()); }
void Material::set_mainTextureOffset(Vector2 value) { SetTextureOffset(MainTextureName(), value); }

MRT_CLASS(Shader, Object, kQuarnEngineImage, "QuarnEngine", "Shader")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&Shader::PropertyToID>("PropertyToID", mrt::kMethodPublic | mrt::kMethodStatic);
}

MRT_CLASS(Material, Object, kQuarnEngineImage, "QuarnEngine", "Material")
{
    c.TypeFlags(mrt::kTypeAttrPublic);
    // The cast picks one overload, since &Material::GetColor alone is ambiguous as a template
    // argument. Both overloads are registered under the same name and differ only in their
    // parameter types, so each needs its own line.
    c.Method<static_cast<Color (Material::*)(int32_t)>(&Material::GetColor)>("GetColor");
    c.Method<static_cast<Color (Material::*)(mrt::String*)>(&Material::GetColor)>("GetColor");
    c.Method<static_cast<void (Material::*)(int32_t, Color)>(&Material::SetColor)>("SetColor");
    c.Method<static_cast<void (Material::*)(mrt::String*, Color)>(&Material::SetColor)>("SetColor");
    // The by-reference helpers are registered as private statics, which keeps them out of the
    // public surface of the class.
    c.Method<&Material::INTERNAL_CALL_SetColor>("INTERNAL_CALL_SetColor", kManagedPrivate | mrt::kMethodStatic);
    c.Method<static_cast<Texture* (Material::*)(int32_t)>(&Material::GetTexture)>("GetTexture");
    c.Method<static_cast<Texture* (Material::*)(mrt::String*)>(&Material::GetTexture)>("GetTexture");
    c.Method<static_cast<void (Material::*)(int32_t, Texture*)>(&Material::SetTexture)>("SetTexture");
    c.Method<static_cast<void (Material::*)(mrt::String*, Texture*)>(&Material::SetTexture)>("SetTexture");
    // GetTextureOffset and SetTextureOffset exist only in a form by name, so no cast is needed to
    // choose between overloads.
    c.Method<&Material::GetTextureOffset>("GetTextureOffset");
    c.Method<&Material::Internal_GetTextureOffset>("Internal_GetTextureOffset", kManagedPrivate | mrt::kMethodStatic);
    c.Method<&Material::SetTextureOffset>("SetTextureOffset");
    c.Method<&Material::INTERNAL_CALL_SetTextureOffset>("INTERNAL_CALL_SetTextureOffset",
                                                         kManagedPrivate | mrt::kMethodStatic);
    c.Method<static_cast<void (Material::*)(int32_t, float)>(&Material::SetFloat)>("SetFloat");
    c.Method<static_cast<void (Material::*)(mrt::String*, float)>(&Material::SetFloat)>("SetFloat");
    c.Method<static_cast<bool (Material::*)(int32_t)>(&Material::HasProperty)>("HasProperty");
    c.Method<static_cast<bool (Material::*)(mrt::String*)>(&Material::HasProperty)>("HasProperty");
    // Property accessors carry kManagedSpecial, unlike the ordinary methods above, which use the
    // default flags.
    c.Method<&Material::get_color>("get_color", kManagedSpecial);
    c.Method<&Material::set_color>("set_color", kManagedSpecial);
    c.Method<&Material::get_mainTexture>("get_mainTexture", kManagedSpecial);
    c.Method<&Material::set_mainTexture>("set_mainTexture", kManagedSpecial);
    c.Method<&Material::get_mainTextureOffset>("get_mainTextureOffset", kManagedSpecial);
    c.Method<&Material::set_mainTextureOffset>("set_mainTextureOffset", kManagedSpecial);
}
} // namespace QuarnEngine

// Registers exactly what the list holds. A native that is defined above but missing from the list
// would not be registered by this function.
void RegisterRenderingInternalCalls() { QUARN_RENDERING_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
