#pragma once
// QuarnEngine.Texture sizes, QuarnEngine.Shader property IDs and the
// QuarnEngine.Material property members, over the engine's textures,
// property-name registry and materials. One list gives both the full managed
// names the wrappers resolve and the registrations of the natives.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstdint>

namespace QuarnEngine
{
struct Shader : Object
{
    // The property-name registry's ID of the name (registered when new);
    // null gives -1.
    static int32_t PropertyToID(mrt::String* name);
};

// Property members by ID, and by name through PropertyToID. Colours and
// offsets cross as values; the internal calls take them by address.
struct Material : Object
{
    Color GetColor(int32_t nameID);
    Color GetColor(mrt::String* propertyName);
    void SetColor(int32_t nameID, Color color);
    void SetColor(mrt::String* propertyName, Color color);
    static void INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color);
    Texture* GetTexture(int32_t nameID);
    Texture* GetTexture(mrt::String* propertyName);
    void SetTexture(int32_t nameID, Texture* texture);
    void SetTexture(mrt::String* propertyName, Texture* texture);
    Vector2 GetTextureOffset(mrt::String* propertyName);
    static void Internal_GetTextureOffset(Material* mat, mrt::String* name, Vector2& output);
    void SetTextureOffset(mrt::String* propertyName, Vector2 offset);
    static void INTERNAL_CALL_SetTextureOffset(Material* self, mrt::String* propertyName, Vector2& offset);
    void SetFloat(int32_t nameID, float value);
    void SetFloat(mrt::String* propertyName, float value);
    bool HasProperty(int32_t nameID);
    bool HasProperty(mrt::String* propertyName);

    // The main colour "_Color", main texture "_MainTex" and its offset.
    Color get_color();
    void set_color(Color value);
    Texture* get_mainTexture();
    void set_mainTexture(Texture* value);
    Vector2 get_mainTextureOffset();
    void set_mainTextureOffset(Vector2 value);
};
} // namespace QuarnEngine

#define QUARN_RENDERING_INTERNAL_CALLS(X)                                                                              \
    X(Texture_Internal_GetWidth, "QuarnEngine.Texture::Internal_GetWidth(QuarnEngine.Texture)")                        \
    X(Texture_Internal_GetHeight, "QuarnEngine.Texture::Internal_GetHeight(QuarnEngine.Texture)")                      \
    X(RenderTexture_Internal_GetWidth, "QuarnEngine.RenderTexture::Internal_GetWidth(QuarnEngine.RenderTexture)")      \
    X(RenderTexture_Internal_GetHeight, "QuarnEngine.RenderTexture::Internal_GetHeight(QuarnEngine.RenderTexture)")    \
    X(Shader_PropertyToID, "QuarnEngine.Shader::PropertyToID(System.String)")                                          \
    X(Material_GetColor, "QuarnEngine.Material::GetColor(System.Int32)")                                               \
    X(Material_INTERNAL_CALL_SetColor,                                                                                 \
      "QuarnEngine.Material::INTERNAL_CALL_SetColor(QuarnEngine.Material,System.Int32,QuarnEngine.Color&)")            \
    X(Material_GetTexture, "QuarnEngine.Material::GetTexture(System.Int32)")                                           \
    X(Material_SetTexture, "QuarnEngine.Material::SetTexture(System.Int32,QuarnEngine.Texture)")                       \
    X(Material_Internal_GetTextureOffset,                                                                              \
      "QuarnEngine.Material::Internal_GetTextureOffset(QuarnEngine.Material,System.String,QuarnEngine.Vector2&)")      \
    X(Material_INTERNAL_CALL_SetTextureOffset,                                                                         \
      "QuarnEngine.Material::INTERNAL_CALL_SetTextureOffset(QuarnEngine.Material,System.String,QuarnEngine.Vector2&)") \
    X(Material_SetFloat, "QuarnEngine.Material::SetFloat(System.Int32,System.Single)")                                 \
    X(Material_HasProperty, "QuarnEngine.Material::HasProperty(System.Int32)")                                         \
    X(Texture2D_Internal_Create, "QuarnEngine.Texture2D::Internal_Create(QuarnEngine.Texture2D,System.Int32,System.Int32," \
                                 "QuarnEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)")             \
    X(Texture2D_INTERNAL_CALL_SetPixel,                                                                                \
      "QuarnEngine.Texture2D::INTERNAL_CALL_SetPixel(QuarnEngine.Texture2D,System.Int32,System.Int32,QuarnEngine.Color&)") \
    X(Texture2D_LoadImage, "QuarnEngine.Texture2D::LoadImage(System.Byte[])")                                         \
    X(Texture2D_Apply, "QuarnEngine.Texture2D::Apply(System.Boolean,System.Boolean)")

namespace icall
{
// The texture's width / height through its size accessors.
int32_t Texture_Internal_GetWidth(QuarnEngine::Texture* self);
int32_t Texture_Internal_GetHeight(QuarnEngine::Texture* self);
// A render texture's stored width / height.
int32_t RenderTexture_Internal_GetWidth(QuarnEngine::RenderTexture* self);
int32_t RenderTexture_Internal_GetHeight(QuarnEngine::RenderTexture* self);
int32_t Shader_PropertyToID(mrt::String* name);
QuarnEngine::Color Material_GetColor(QuarnEngine::Material* self, int32_t nameID);
void Material_INTERNAL_CALL_SetColor(QuarnEngine::Material* self, int32_t nameID, QuarnEngine::Color& color);
QuarnEngine::Texture* Material_GetTexture(QuarnEngine::Material* self, int32_t nameID);
void Material_SetTexture(QuarnEngine::Material* self, int32_t nameID, QuarnEngine::Texture* texture);
void Material_Internal_GetTextureOffset(QuarnEngine::Material* mat, mrt::String* name, QuarnEngine::Vector2& output);
void Material_INTERNAL_CALL_SetTextureOffset(QuarnEngine::Material* self, mrt::String* propertyName,
                                             QuarnEngine::Vector2& offset);
void Material_SetFloat(QuarnEngine::Material* self, int32_t nameID, float value);
int32_t Material_HasProperty(QuarnEngine::Material* self, int32_t nameID);
// A new engine Texture2D bound to the wrapper; bad parameters (logged by the
// texture) raise "Failed to create texture because of invalid parameters."
// and leave the wrapper unbound.
void Texture2D_Internal_Create(QuarnEngine::Texture2D* mono, int32_t width, int32_t height, int32_t format,
                               int32_t mipmap, int32_t linear, intptr_t nativeTex);
// Pixel access needs a readable texture; otherwise the not-readable
// exception with the texture's name.
void Texture2D_INTERNAL_CALL_SetPixel(QuarnEngine::Texture2D* self, int32_t x, int32_t y, QuarnEngine::Color& color);
void Texture2D_Apply(QuarnEngine::Texture2D* self, int32_t updateMipmaps, int32_t makeNoLongerReadable);
// Decodes PNG or JPEG bytes into the texture and uploads it; false when the
// bytes do not decode (the placeholder then shows).
int32_t Texture2D_LoadImage(QuarnEngine::Texture2D* self, mrt::ArrayOf<uint8_t>* data);
} // namespace icall

QUARN_RENDERING_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// A managed string as a property ID: null gives -1, any other text is
// registered with the property-name registry.
int32_t GetShaderPropertyIDFromManagedString(mrt::String* name);

// Registers every native of the list.
void RegisterRenderingInternalCalls();
