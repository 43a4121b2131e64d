/*
 * Draws a text component over a camera's view and works out the window rectangle that the text
 * covers. Both jobs take the same path: find a usable font and material, get the laid-out mesh and
 * its bounds from the text mesh cache, then place them from the transform. Two coordinate systems
 * run through all of it: pixel-correct text is placed on whole pixels with the pixel offset, other
 * text in fractions of the view scaled by the transform. The drawing matrix and the screen
 * rectangle repeat the same placement arithmetic, so a change to one needs the matching change in
 * the other.
 */
#include "text/GUIText.h"
#include "core/log/LogOutput.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/ConvertUTF.h"
#include "gfx/device/GfxDevice.h"
#include "gui/DrawGUITexture.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/DrawUtil.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/Mesh.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "text/Font.h"
#include "text/TextMeshGenerator.h"
#include "text/LoadedFieldChecks.h"
#include "text/TextRenderingModule.h"
#include "platform/ios/ShownText.h"
#include <climits>
#include <cmath>

// Stored form (version 3) after the Behaviour part: "m_Text" (string,
// aligned), "m_Anchor", "m_Alignment" (SInt16), "m_PixelOffset" (Vector2f),
// "m_LineSpacing", "m_TabSize" (floats), "m_Font" (PPtr<Font>), "m_Material"
// (PPtr<Material>), "m_FontSize", "m_FontStyle" (ints), "m_Color"
// (ColorRGBA), "m_PixelCorrect", "m_RichText" (bools, align).
QUARN_IMPLEMENT_OBJECT_TRANSFERS(GUIText)

namespace
{
template<class T>
T* ResolveAs(int instanceID, int classID)
{
    // The ID is resolved as a plain Object first and cast only after the class check, so an ID
    // that leads to an object of another class gives null instead of a wrongly typed pointer.
    Object* object = PPtr<Object>(instanceID).Dereference();
    return object != nullptr && object->IsDerivedFromClassID(classID) ? static_cast<T*>(object) : nullptr;
}

Vector3f WorldPosition(const GUIText& text)
{
    const Quarn::GameObject* gameObject = text.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// Without a game object or transform the scale falls back to 1, not 0, so the text keeps its size.
Vector3f WorldScale(const GUIText& text)
{
    const Quarn::GameObject* gameObject = text.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}

bool HasIndices(const Mesh& mesh)
{
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
        if (mesh.GetSubMeshRecord(i).indexCount != 0)
            return true;
    return false;
}
} // namespace

void GUIText::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_PixelCorrect = true;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

// Limits the stored values before layout and drawing use them. Where ResetToDefaults sets the same
// field, the last argument of the check equals the value given there, so keep the two in step.
void GUIText::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    LoadedFieldChecks checks;
    checks.Within("m_Anchor", m_Anchor, 0, 8, "0 to 8", int16_t(0));
    checks.Within("m_Alignment", m_Alignment, 0, 2, "0 to 2", int16_t(0));
    // A pixel offset of a million pixels lies past any screen.
    checks.Bounded("m_PixelOffset.x", m_PixelOffset.x, kMaxTextOffset, "a finite number of at most 1e+06", 0.0f);
    checks.Bounded("m_PixelOffset.y", m_PixelOffset.y, kMaxTextOffset, "a finite number of at most 1e+06", 0.0f);
    checks.Bounded("m_LineSpacing", m_LineSpacing, kMaxTextSpacing, "a finite number of at most 1e+06", 1.0f);
    checks.Bounded("m_TabSize", m_TabSize, kMaxTextSpacing, "a finite number of at most 1e+06", 4.0f);
    // Size 0 is the font's own; below 0 no size, above any glyph texture.
    checks.Within("m_FontSize", m_FontSize, 0, Font::kMaxTextureSize, "0 to 4096", 0);
    checks.Within("m_FontStyle", m_FontStyle, 0, 3, "0 to 3: bold 1, italic 2", 0);
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    checks.Report(*this, "the GUI text of '" + ios::ShownText(gameObject != nullptr ? gameObject->GetName() : "") + "'");
}

// Leaves either both pointers set or both null, which is why ScreenRectInCamera can test the font
// alone. The text's own material wins over the default one of its font, and the built-in font
// fills whatever is still missing. A text with a material but no font therefore keeps its material
// and takes only the built-in font. Nothing is stored, so the references are resolved again on
// each call.
void GUIText::GetFontAndMaterial(Font*& font, Quarn::Material*& material)
{
    font = ResolveAs<Font>(m_Font.GetInstanceID(), ClassID::Font);
    material = ResolveAs<Quarn::Material>(m_Material.GetInstanceID(), ClassID::Material);
    if (material == nullptr && font != nullptr)
        material = ResolveAs<Quarn::Material>(font->m_DefaultMaterial.GetInstanceID(), ClassID::Material);
    if (font != nullptr && material != nullptr)
        return;

    Font* builtin = GetBuiltinFont();
    if (builtin == nullptr)
    {
        ReportError(LogModeLog, __LINE__, "Couldn't load default font!");
        font = nullptr;
        material = nullptr;
        return;
    }
    if (font == nullptr)
        font = builtin;
    if (material == nullptr)
        material = ResolveAs<Quarn::Material>(builtin->m_DefaultMaterial.GetInstanceID(), ClassID::Material);
    if (material == nullptr)
    {
        ReportError(LogModeLog, __LINE__, "Couldn't load default font material!");
        font = nullptr;
        material = nullptr;
    }
}

// Fetch the entry anew for each use instead of keeping the pointer: Font::NotifyTextureRebuilt
// flushes the mesh cache whenever the glyph texture is rebuilt.
TextMeshCacheEntry* GUIText::GetCacheEntry(Font* font)
{
    dynamic_array<char16_t> text(kMemFont);
    // UTF-8 text never needs more UTF-16 units than it has bytes: three bytes become one unit,
    // four bytes become two. The extra element keeps the buffer from being empty.
    text.resize_uninitialized(m_Text.size() + 1);
    size_t length = 0;
    UTF8ToUTF16(m_Text.data(), m_Text.size(), text.data(), &length);
    return GetCachedTextMesh(text.data(), int(length), font, m_Anchor, m_Alignment, m_RichText, m_PixelCorrect,
                             m_Color, m_FontSize, 0.0f, m_TabSize, m_LineSpacing, m_FontStyle);
}

Matrix4x4f GUIText::GetDrawMatrix(const TextMeshCacheEntry& entry, Font& font, const Rectf& cameraPixelRect) const
{
    const float w = entry.bounds.width, h = entry.bounds.height;
    const Vector2f anchor = CalcTextAnchorOffset(m_Anchor, m_PixelCorrect, h, Rectf(0, 0, -w, 2 * h));
    // Alignment moves the mesh right by nothing, half its width or its full width. For a width of
    // 101 the centred shift is floor(50.5 + 0.5) = 51 in pixel-correct mode and 50.5 otherwise.
    float b = anchor.x;
    if (m_Alignment == 1)
        b += m_PixelCorrect ? std::floor(w / 2 + 0.5f) : w / 2;
    else if (m_Alignment == 2)
        b += w;
    const Vector3f position = WorldPosition(*this);

    Matrix4x4f matrix;
    if (m_PixelCorrect)
    {
        // Whole pixels: translation P, y flipped, then the anchor offset.
        const Vector3f p(std::floor(position.x * cameraPixelRect.width + m_PixelOffset.x + 0.5f),
                         std::floor(position.y * cameraPixelRect.height + m_PixelOffset.y + 0.5f), 0.0f);
        // The offset acts before the flip, so its -anchor.y ends up as +anchor.y on screen, as in
        // ScreenRectInCamera.
        Matrix4x4f translate, flip, offset, partial;
        translate.SetTranslate(p);
        flip.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
        offset.SetTranslate(Vector3f(b, -anchor.y, 0.0f));
        MultiplyMatrices4x4(&translate, &flip, &partial);
        MultiplyMatrices4x4(&partial, &offset, &matrix);
        return matrix;
    }
    // Here positions are fractions of the view, and the pixel offset plays no part. With a scale
    // of 1 and a pixel scale of 0.1, sx is 0.005, so a mesh 100 units wide covers half the view.
    // The negative sy does the y flip.
    const Vector3f lossy = WorldScale(*this);
    const float sx = lossy.x * font.m_PixelScale * 0.05f;
    const float sy = lossy.y * font.m_PixelScale * -0.05f;
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(position.x + b * sx, position.y - anchor.y * sy, 0.0f));
    scale.SetScale(Vector3f(sx, sy, 1.0f));
    MultiplyMatrices4x4(&translate, &scale, &matrix);
    return matrix;
}

void GUIText::DrawInCamera(const Rectf& cameraPixelRect)
{
    if (m_Text.empty() || !IsGfxDevice())
        return;
    Font* font = nullptr;
    Quarn::Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (font == nullptr || material == nullptr)
        return;
    TextMeshCacheEntry* entry = GetCacheEntry(font);
    Mesh* mesh = entry != nullptr ? entry->GetMesh() : nullptr;
    if (mesh == nullptr || !HasIndices(*mesh))
        return;

    GfxDevice& device = GetGfxDevice();
    // Taken before the first matrix change and in scope until after the last pass.
    DeviceMVPMatricesState savedMatrices(device);
    if (m_PixelCorrect)
        LoadOrthoForRect(Rectf(0, 0, cameraPixelRect.width, cameraPixelRect.height), device, true, false);
    else
    {
        // The 0 to 1 range on both axes matches the fractions from GetDrawMatrix, and the text's
        // depth of 0 lies between the planes at -1 and 100.
        Matrix4x4f projection, identity;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        identity.SetIdentity();
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(identity);
    }
    const Matrix4x4f world = GetDrawMatrix(*entry, *font, cameraPixelRect);
    device.SetWorldMatrix(world);

    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    GlobalShaderProperties& properties = GetGlobalShaderProperties();
    // A pass for which SetPass returns null is skipped, and the later ones are still drawn.
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass, properties, subShader))
            DrawUtil::DrawMeshRawWithDynamicVBO(*channels, *mesh, kGUITextureChannelMask);
}

// Ignores the camera rectangle and measures against the whole window. The alignment shift of
// GetDrawMatrix is left out, because it moves the mesh's origin and not the left edge of the
// bounds.
Rectf GUIText::ScreenRectInCamera(const Rectf&)
{
    if (m_Text.empty())
        return Rectf(0, 0, 0, 0);
    Font* font = nullptr;
    Quarn::Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (font == nullptr)
        return Rectf(0, 0, 0, 0);
    TextMeshCacheEntry* entry = GetCacheEntry(font);
    if (entry == nullptr)
        return Rectf(0, 0, 0, 0);

    // Without a render manager the window counts as empty: pixel-correct text keeps its size and
    // offset, while other text shrinks to a zero rectangle.
    const Rectf window = GetRenderManagerPtr() != nullptr ? GetRenderManager().GetWindowRect() : Rectf(0, 0, 0, 0);
    const float w = entry->bounds.width, h = entry->bounds.height;
    const Vector2f anchor = CalcTextAnchorOffset(m_Anchor, m_PixelCorrect, h, Rectf(0, 0, -w, 2 * h));
    const Vector3f position = WorldPosition(*this);
    Rectf rect;
    if (m_PixelCorrect)
        rect = Rectf(anchor.x + std::floor(window.width * position.x + m_PixelOffset.x + 0.5f),
                     anchor.y + std::floor(window.height * position.y + m_PixelOffset.y + 0.5f), w, -h);
    else
    {
        const Vector3f lossy = WorldScale(*this);
        const float sx = lossy.x * font->m_PixelScale * 0.05f;
        const float sy = lossy.y * font->m_PixelScale * -0.05f;
        rect = Rectf((position.x + anchor.x * sx) * window.width, (position.y - anchor.y * sy) * window.height,
                     w * sx * window.width, h * sy * window.height);
    }
    // Text extends downwards from its anchor point, so the height is usually negative here. A y of
    // 300 with a height of -20 becomes a y of 280 with a height of 20.
    if (rect.height < 0)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}
