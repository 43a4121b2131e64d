// Style operations of the immediate-mode GUI: choosing the state to show,
// drawing background and content with clipping, measuring content for
// layout, and resolving the fonts and the default skin.
#include "core/log/LogOutput.h"
#include "core/utility/ModuleInterfaces.h"
#include "files/BuiltinResources.h"
#include "gfx/device/GfxDevice.h"
#include "gui/DrawGUITexture.h"
#include "gui/GUIState.h"
#include "gui/GUIStyle.h"
#include "render/camera/DrawUtil.h"
#include "render/mesh/Mesh.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassIDs.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "serialize/PersistentManager.h"
#include "scripting/MonoBehaviour.h"
#include "text/Font.h"
#include "text/ITextRendering.h"
#include "text/TextMeshGenerator.h"
#include "text/TextRenderingModule.h"
#include <algorithm>
#include <cmath>

namespace
{
const int kGUIMaterialHideFlags = 61;
// Shared by drawing and width measuring, so that text with tabs is measured as wide as it is
// drawn.
const int kGUITabSize = 16;

// Instance IDs are kept instead of pointers: each use resolves the ID again, so a destroyed object
// gives null and not a dangling pointer. 0 means not set.
int s_DefaultFontID = 0;
int s_BuiltinFontID = 0;
int s_DefaultSkinIDs[3] = {0, 0, 0};
// The clipping materials, held by instance ID so that an unload of every
// object is noticed (they are made again on the next need).
int s_ClipMaterialID = 0;
int s_ClipTextMaterialID = 0;

// The object of an instance ID when it is live (loading it when needed) and
// of the class T; null otherwise.
template<class T>
T* ResolveAs(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    Object* object = reference.Dereference();
    // The class test must come before the static_cast; an ID that now belongs to an object of
    // another class gives null.
    if (object == nullptr || !object->IsDerivedFromClassID(T::kClassID))
        return nullptr;
    return static_cast<T*>(object);
}

// A GUI clipping material of the built-in shader, made on first need with
// hide flags 61 and kept; null while that shader cannot be had.
Quarn::Material* GetBuiltinClipMaterial(int& instanceID, const char* shaderName)
{
    // The clipping shaders sample the clip texture.
    GetGUIClipTexture();
    Object* kept = FindObjectInInstanceIDMap(instanceID);
    if (kept != nullptr && kept->IsDerivedFromClassID(ClassID::Material))
        return static_cast<Quarn::Material*>(kept);
    // Cleared before the early returns below, so a failed attempt leaves no stale ID and the next
    // call starts afresh.
    instanceID = 0;
    Shader* shader = GetBuiltinResourceTable().GetResource<Shader>(shaderName);
    if (shader == nullptr)
        return nullptr;
    Quarn::Material* material = Quarn::Material::CreateObject(4, kMemShader);
    if (material == nullptr)
        return nullptr;
    material->SetShaderPPtr(PPtr<Shader>(shader));
    material->SetHideFlags(kGUIMaterialHideFlags);
    // Stored last, once the shader and the hide flags are set, so the kept ID refers to a finished
    // material.
    instanceID = material->GetInstanceID();
    return material;
}

// The clipping material for textures (the plain GUI texture material is
// used by the texture drawing while it is null).
Quarn::Material* GetClipMaterial() { return GetGUITextureClipMaterial(); }
Quarn::Material* GetClipTextMaterial() { return GetGUITextClipMaterial(); }

// The skin is a script object: its script, stored beside it in the built-in
// file, must be in memory before the skin is read (a read loads no further
// objects).
void LoadScriptsOfBuiltinResources()
{
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr)
        return;
    const char* path = GetBuiltinResourceTable().GetResourcePath().c_str();
    std::vector<int64_t> localIDs;
    std::vector<int> classIDs;
    manager->GetObjectsInFile(path, localIDs, &classIDs);
    // The two lists run in parallel, entry i of each describing the same object; the loop stops at
    // the shorter one.
    for (size_t i = 0; i < localIDs.size() && i < classIDs.size(); ++i)
        if (classIDs[i] == ClassID::MonoScript)
            PPtr<Object>(manager->InstanceIDForPathAndLocalID(path, localIDs[i])).Dereference();
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

uint8_t ToByte(float v)
{
    // Clamping first keeps the cast in range: 1.7 becomes 255, -0.2 becomes 0, and 0.5 gives
    // 127.5, which rounds to 128.
    const float clamped = std::min(std::max(v, 0.0f), 1.0f);
    return uint8_t(std::lround(clamped * 255.0f));
}

ColorRGBA32 Pack(const ColorRGBAf& c) { return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)); }

// Shrinks a rect by an offset. The result is not clamped, so a rect smaller than its offset comes
// out with a negative size, and callers have to cope with that.
Rectf RemoveOffset(const RectOffset& offset, const Rectf& r)
{
    return Rectf(r.x + float(offset.m_Left), r.y + float(offset.m_Top), r.width - float(offset.GetHorizontal()),
                 r.height - float(offset.GetVertical()));
}

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2. Rounding the same way on
// both sides of zero keeps neighbouring edges consistent.
float SnapPixel(float v) { return std::floor(v + 0.5f); }

// The image size of an image placed left of the text or fitted into a rect:
// s = min(width / iw, height / ih) clamped to [0, 1], rounded.
Vector2f ScaledImageSize(float width, float height, const Vector2f& image)
{
    // Also guards the divisions below against an image without width or height.
    if (image.x <= 0.0f || image.y <= 0.0f)
        return Vector2f{0.0f, 0.0f};
    // A 200 x 100 image in a 100 x 80 space has ratios 0.5 and 0.8, so it becomes 100 x 50. A
    // negative space, left when the text is wider than the rect, clamps to 0 and hides the image.
    float s = std::min(width / image.x, height / image.y);
    s = std::min(std::max(s, 0.0f), 1.0f);
    return Vector2f{SnapPixel(s * image.x), SnapPixel(s * image.y)};
}

Vector2f ImageSizeOf(const GUIContent& content, int imagePosition)
{
    // Position 3 shows text only, so its image counts as empty. Callers that want the image size
    // whatever the style's position pass 0 here.
    if (imagePosition == 3)
        return Vector2f{0.0f, 0.0f};
    Texture* image = ResolveAs<Texture>(content.m_Image);
    if (image == nullptr)
        return Vector2f{0.0f, 0.0f};
    return Vector2f{float(image->GetDataWidth()), float(image->GetDataHeight())};
}

// The anchor a style's alignment gives its text; alignments outside 0 to 8
// anchor at the upper left, as the content layout places them.
int TextAnchorOf(const GUIStyle& style)
{
    return style.m_Alignment >= 0 && style.m_Alignment <= 8 ? style.m_Alignment : 0;
}

// The text rendering module's layout of the content's text in the rect
// (padding already removed), with the style's settings and wrap width; null
// without the module, for empty text and for word wrap with image position 2.
TextMeshCacheEntry* GetStyleText(const GUIStyle& style, const GUIContent& content, const Rectf& paddedRect,
                                 ColorRGBA32 color)
{
    ITextRendering* rendering = GetITextRendering();
    if (rendering == nullptr || content.m_Text.IsEmpty())
        return nullptr;
    // Position 2 shows the image alone; Draw and CalcSize skip the text themselves in that case,
    // while GetCursorPixelPosition relies on this test.
    if (style.m_WordWrap != 0 && style.m_ImagePosition == 2)
        return nullptr;
    float wrapWidth = 0.0f;
    if (style.m_WordWrap != 0)
    {
        // Text beside an image wraps in what the scaled image leaves. With a 200 x 50 rect and a
        // 100 x 100 image, the image shrinks to 50 x 50 and the text wraps at 150.
        wrapWidth = paddedRect.width;
        if (style.m_ImagePosition == 0)
        {
            const Vector2f image = ImageSizeOf(content, 0);
            if (image.x > 0.0f)
                wrapWidth -= ScaledImageSize(paddedRect.width, paddedRect.height, image).x;
        }
    }
    // Paragraph alignment 3 takes the anchor's column; the text is pixel
    // correct.
    return rendering->GetTextMesh(content.m_Text.text, content.m_Text.length, style.GetCurrentFont(),
                                  TextAnchorOf(style), 3, style.m_RichText != 0, true, color, style.m_FontSize,
                                  wrapWidth, float(kGUITabSize), 1.0f, style.m_FontStyle);
}

// A null entry counts as an empty text, so callers can pass on the result of GetStyleText
// unchecked.
Vector2f SizeOf(const TextMeshCacheEntry* entry)
{
    return entry != nullptr ? Vector2f{entry->bounds.width, entry->bounds.height} : Vector2f{0.0f, 0.0f};
}

// The colour a style measures its text with: the GUI colour times the
// content colour times the normal state's text colour, alpha halved while
// the GUI is disabled.
ColorRGBA32 MeasuringColor(const GUIStyle& style)
{
    // Without a GUI state there is nothing to tint with, and the normal text colour is used as it
    // is.
    const GUIState* state = GetGUIStatePtr();
    if (state == nullptr)
        return Pack(style.m_Normal.m_TextColor);
    ColorRGBAf color = Multiply(Multiply(state->color, state->contentColor), style.m_Normal.m_TextColor);
    if (state->enabled == 0)
        color.a *= 0.5f;
    return Pack(color);
}

// Tells a mesh with something to draw from one whose submeshes are all empty; one submesh with
// indices is enough.
bool HasIndices(const Mesh& mesh)
{
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
        if (mesh.GetSubMeshRecord(i).indexCount != 0)
            return true;
    return false;
}

// Draws a laid-out text into its text rect with the text clipping material:
// the colour travels in the vertex colours, the coverage in the font
// texture. The device's view and world matrices are put back afterwards.
void DrawStyleText(const TextMeshCacheEntry& entry, const Rectf& textRect)
{
    Quarn::Material* material = GetClipTextMaterial();
    Mesh* mesh = entry.GetMesh();
    // All these checks come before the first change to the device, so leaving here needs no
    // restoring.
    if (material == nullptr || mesh == nullptr || !HasIndices(*mesh) || !IsGfxDevice())
        return;
    FastPropertyName colorName;
    colorName.Init("_Color");
    FastPropertyName mainTexName;
    mainTexName.Init("_MainTex");
    // White, because the text colour was already put into the mesh when GetStyleText asked for the
    // layout.
    material->SetColor(colorName, Quarn::QuarnSavedColor{1.0f, 1.0f, 1.0f, 1.0f});
    // The font the text was laid out with (the style's current font, or the
    // module's own fallback).
    Font* font = ResolveAs<Font>(entry.font);
    material->SetTexture(mainTexName, font != nullptr ? ResolveAs<Texture>(font->m_Texture.GetInstanceID()) : nullptr);

    GfxDevice& device = GetGfxDevice();
    // Both matrices are read before the view is replaced; reading them later would save the text's
    // own translation.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The anchor comes from the entry and not from the style, so the offset matches the layout
    // that the mesh was built with.
    const Vector2f offset = CalcTextAnchorOffset(entry.anchor, entry.pixelCorrect, entry.bounds.height, textRect);
    Matrix4x4f view;
    // This replaces the view instead of multiplying it, so the mesh is placed by the text offset
    // alone.
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(view);
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    GlobalShaderProperties& properties = GetGlobalShaderProperties();
    // A pass whose SetPass gives no channels is skipped, and the remaining passes are still tried.
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass, properties, subShader))
            DrawUtil::DrawMeshRawWithDynamicVBO(*channels, *mesh, kGUITextureChannelMask);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// Adds up unscaled sizes for measuring, where LayoutContent works with the scaled image. For a 16
// x 16 image and a 40 x 13 text, position 0 gives 56 x 16, position 1 gives 40 x 29, position 2
// gives 16 x 16 and position 3 gives 40 x 13.
void Combine(int imagePosition, const Vector2f& image, const Vector2f& text, Vector2f& out)
{
    switch (imagePosition)
    {
        case 0: out = Vector2f{image.x + text.x, std::max(text.y, image.y)}; break;
        case 1: out = Vector2f{std::max(text.x, image.x), text.y + image.y}; break;
        case 2: out = image; break;
        case 3: out = text; break;
        default: out = Vector2f{0.0f, 0.0f}; break;
    }
}
} // namespace

// Resolved on each call, so a background that was destroyed or is not a Texture2D counts as no
// background in ChooseState.
Texture2D* GUIStyleState::GetBackground() const { return ResolveAs<Texture2D>(m_Background.GetInstanceID()); }

// Later tests overwrite the candidate of earlier ones, which makes the precedence active, then
// focused, then hover. A state that sets a text colour but no background is passed over, so its
// colour is not shown either.
const GUIStyleState& GUIStyle::ChooseState(bool enabled, bool isHover, bool isActive, bool on,
                                           bool hasKeyboardFocus) const
{
    const GUIStyleState& hover = on ? m_OnHover : m_Hover;
    const GUIStyleState& focused = on ? m_OnFocused : m_Focused;
    const GUIStyleState& active = on ? m_OnActive : m_Active;
    const GUIStyleState* candidate = nullptr;
    if (isHover && hover.HasBackground())
        candidate = &hover;
    if (hasKeyboardFocus)
    {
        // Keyboard focus without a focused background borrows the hover look, even while the
        // pointer is elsewhere.
        if (focused.HasBackground())
            candidate = &focused;
        else if (hover.HasBackground())
            candidate = &hover;
    }
    // Being active is not enough: when a pressed control loses the pointer, it falls back to its
    // focused or normal look.
    if (isActive && isHover && active.HasBackground())
        candidate = &active;
    if (enabled && candidate != nullptr && candidate->HasBackground())
        return *candidate;
    // An "on" control whose style has no m_OnNormal background ends up with m_Normal, and so with
    // that state's text colour.
    if (on && m_OnNormal.HasBackground())
        return m_OnNormal;
    return m_Normal;
}

// Works in three steps: scale the image and find the total size, anchor that total in the rect,
// then place image and text inside it. A rect that stays empty tells Draw to skip that part.
Vector2f GUIStyle::LayoutContent(const Rectf& q, const Vector2f& imageSize, const Vector2f& textSize,
                                 int imagePosition, int alignment, const Vector2f& contentOffset, Rectf* imageRect,
                                 Rectf* textRect)
{
    *imageRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    *textRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const float iw = imageSize.x;
    const float ih = imageSize.y;
    const float tw = textSize.x;
    const float th = textSize.y;
    Vector2f image{0.0f, 0.0f};
    Vector2f total{0.0f, 0.0f};
    switch (imagePosition)
    {
        // The text keeps its size and the image takes what is left. In a 100 x 20 rect with a 32 x
        // 32 image and a 40 x 13 text, the image gets 60 x 20, scales by 0.625 to 20 x 20, and the
        // total is 60 x 20.
        case 0:
            if (iw > 0.0f)
                image = ScaledImageSize(q.width - tw, q.height, imageSize);
            total = Vector2f{image.x + tw, std::max(image.y, th)};
            break;
        // Image above text: here the text takes its height first, and the image is fitted into the
        // remaining height at full width.
        case 1:
            if (iw > 0.0f)
                image = ScaledImageSize(q.width, q.height - th, imageSize);
            total = Vector2f{std::max(image.x, tw), image.y + th};
            break;
        case 2:
            if (iw > 0.0f && ih > 0.0f)
            {
                const float s = std::min({q.width / iw, q.height / ih, 1.0f});
                image = Vector2f{SnapPixel(std::max(s, 0.0f) * iw), SnapPixel(std::max(s, 0.0f) * ih)};
            }
            total = image;
            break;
        case 3: total = textSize; break;
        // An unknown image position leaves both rects empty and answers a zero size.
        default: return total;
    }
    float ax = 0.0f;
    float ay = 0.0f;
    if (alignment >= 0 && alignment <= 8)
    {
        // The alignment counts row by row through a 3 x 3 grid: 5 is column 2 and row 1, giving ax
        // = 1 and ay = 0.5, the middle of the right edge.
        ax = float(alignment % 3) * 0.5f;
        ay = float(alignment / 3) * 0.5f;
    }
    // The free space is negative when the content is larger than the rect, so centred content then
    // sticks out on both sides and right-aligned content on the left. Rounding happens after the
    // offset is added, so fractional offsets still give a whole-pixel origin.
    const float ox = std::floor(q.x + ax * (q.width - total.x) + contentOffset.x + 0.5f);
    const float oy = std::floor(q.y + ay * (q.height - total.y) + contentOffset.y + 0.5f);
    switch (imagePosition)
    {
        case 0:
            if (image.x > 0.0f)
                *imageRect = Rectf(ox, oy + (total.y - image.y) * 0.5f, image.x, image.y);
            // The text starts one pixel after the image. That pixel is not part of the total, so
            // neither the anchoring nor the overflow test in Draw counts it.
            if (tw > 0.0f)
                *textRect = Rectf(image.x > 0.0f ? ox + image.x + 1.0f : ox, oy + (total.y - th) * 0.5f, tw, th);
            break;
        case 1:
            // Image and text are each centred in the wider of the two, whatever the alignment; the
            // alignment has moved only the block as a whole.
            if (image.x > 0.0f)
                *imageRect = Rectf(std::floor(ox + (total.x - image.x) * 0.5f + 0.5f), oy, image.x, image.y);
            if (tw > 0.0f)
                *textRect = Rectf(std::floor(ox + (total.x - tw) * 0.5f + 0.5f), oy + image.y, tw, th);
            break;
        case 2:
            if (image.x > 0.0f)
                *imageRect = Rectf(std::floor(ox + (total.x - image.x) * 0.5f + 0.5f), oy, image.x, image.y);
            break;
        case 3:
            if (tw > 0.0f)
                *textRect = Rectf(ox, oy, tw, th);
            break;
        default: break;
    }
    // Not limited to the rect: Draw compares this size with the rect to decide about clipping.
    return total;
}

void GUIStyle::Draw(GUIState& state, const Rectf& position, const GUIContent& content, bool isHover, bool isActive,
                    bool on, bool hasKeyboardFocus) const
{
    const float width = m_FixedWidth != 0.0f ? m_FixedWidth : position.width;
    const float height = m_FixedHeight != 0.0f ? m_FixedHeight : position.height;
    const float left = SnapPixel(position.x);
    const float top = SnapPixel(position.y);
    // The far edges are snapped from the unrounded sum, not from the snapped left plus the width.
    // With x = 10.4 and width 20.4 the edges are 10 and 31, and a neighbour that starts at 30.8
    // also snaps to 31, leaving no gap.
    const float right = SnapPixel(position.x + width);
    const float bottom = SnapPixel(position.y + height);
    const Rectf r(left, top, right - left, bottom - top);

    // Only the vertical extent is tested: clipping left and right is the
    // clip texture's.
    const Rectf& visible = state.m_ClipState.GetVisibleRect();
    // Both comparisons are strict, so a rect that just touches the visible rect is still drawn.
    if (bottom < visible.y || top > visible.y + visible.height)
        return;

    // Without a control state nothing forbids hovering, so it counts as allowed.
    const bool hoverAllowed = state.m_ControlState == nullptr || state.m_ControlState->hoverAllowed;
    const bool enabled = state.enabled != 0;
    const GUIStyleState& shown = ChooseState(enabled, isHover && hoverAllowed, isActive, on, hasKeyboardFocus);

    // Background.
    SetGUIClipTextureMatrix(visible);
    if (Texture2D* background = shown.GetBackground())
    {
        // The background is tinted with backgroundColor and the content further down with
        // contentColor; the general GUI colour goes into both.
        ColorRGBAf tint = Multiply(state.color, state.backgroundColor);
        if (!enabled)
            tint.a *= 0.5f;
        // The overflow enlarges the background only. With 3 on the left and 3 on the right, it
        // starts 3 pixels earlier and is 6 wider, while the content still uses the unenlarged
        // rect.
        const Rectf area(r.x - float(m_Overflow.m_Left), r.y - float(m_Overflow.m_Top),
                         r.width + float(m_Overflow.GetHorizontal()), r.height + float(m_Overflow.GetVertical()));
        DrawGUITexture(area, background, m_Border.m_Left, m_Border.m_Right, m_Border.m_Top, m_Border.m_Bottom,
                       Pack(tint), GetClipMaterial());
    }

    // Content.
    ColorRGBAf tint = Multiply(state.color, state.contentColor);
    // Must be computed before the halving below: taken from an already halved tint, the text alpha
    // of a disabled control would be halved twice.
    ColorRGBAf textColor = Multiply(shown.m_TextColor, tint);
    if (!enabled)
    {
        tint.a *= 0.5f;
        textColor.a *= 0.5f;
    }
    // Padding is taken from the snapped rect, so text and image are laid out from the same edges
    // as the background.
    const Rectf q = RemoveOffset(m_Padding, r);
    TextMeshCacheEntry* text = m_ImagePosition != 2 ? GetStyleText(*this, content, q, Pack(textColor)) : nullptr;
    const Vector2f textSize = SizeOf(text);
    const Vector2f imageSize = ImageSizeOf(content, m_ImagePosition);
    Rectf imageRect;
    Rectf textRect;
    const Vector2f total =
        LayoutContent(q, imageSize, textSize, m_ImagePosition, m_Alignment, m_ContentOffset, &imageRect, &textRect);

    bool clipped = false;
    // One axis that overflows is enough to clip both. Content that fits keeps the wider visible
    // rect.
    if (m_TextClipping != 0 && (total.x > q.width || total.y > q.height))
    {
        // The clip area moves with the content offset. An area from x = 10 to 90 with an offset of
        // 5 becomes 15 to 95, and a visible rect that ends at 90 cuts it to 15 to 90.
        const Rectf moved(q.x + m_ContentOffset.x, q.y + m_ContentOffset.y, q.width, q.height);
        const float x0 = std::max(moved.x, visible.x);
        const float y0 = std::max(moved.y, visible.y);
        const float x1 = std::min(moved.x + moved.width, visible.x + visible.width);
        const float y1 = std::min(moved.y + moved.height, visible.y + visible.height);
        // Nothing of the content can show. The background is already drawn, and the narrower clip
        // has not been set yet, so there is nothing to put back.
        if (x1 - x0 <= 0.0f || y1 - y0 <= 0.0f)
            return;
        SetGUIClipTextureMatrix(Rectf(x0, y0, x1 - x0, y1 - y0));
        clipped = true;
    }
    else
    {
        SetGUIClipTextureMatrix(visible);
    }

    // The text is drawn before the image.
    if (textRect.width != 0.0f && text != nullptr)
        DrawStyleText(*text, textRect);
    if (imageRect.width != 0.0f)
    {
        if (Texture* image = ResolveAs<Texture>(content.m_Image))
            DrawGUITexture(imageRect, image, Pack(tint), GetClipMaterial());
    }
    // The clip matrix outlives this call, so the narrowed area is widened again for whatever draws
    // next.
    if (clipped)
        SetGUIClipTextureMatrix(visible);
}

void GUIStyle::DrawForControl(GUIState& state, const Rectf& position, const GUIContent& content, int controlID,
                              bool on) const
{
    const GUIEventRecord* event = state.GetCurrentEventPtr();
    // Without an event the pointer is put far outside, so no ordinary rect contains it.
    const Vector2f pointer = event != nullptr ? event->mousePosition : Vector2f{-1e30f, -1e30f};
    // The left and top edges belong to the rect, the right and bottom edges do not, so two
    // adjoining controls never both contain the pointer.
    const bool inside = position.x <= pointer.x && pointer.x < position.x + position.width &&
                        position.y <= pointer.y && pointer.y < position.y + position.height;
    const int hot = state.m_ControlState != nullptr ? state.m_ControlState->hotControl : 0;
    const bool enabled = state.enabled != 0;
    bool isHover = false;
    if (inside && state.m_ClipState.IsPointerInClip())
    {
        // Set even when another control is hot or the GUI is disabled: it records that the pointer
        // lies over a control, not that this one reacts.
        state.mouseUsed = 1;
        // While another control is hot, for example during a drag, this one shows no hover; a hot
        // control of 0 means that none is.
        isHover = hot == controlID || hot == 0;
    }
    // The clip test is not repeated here, since ChooseState shows the active look only together
    // with hover, which has passed it.
    const bool isActive = inside && enabled && hot == controlID;
    const bool hasFocus = state.m_KeyboardControl == controlID && enabled && state.m_HasFocus != 0;
    Draw(state, position, content, isHover, isActive, on, hasFocus);
}

Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    // With both sizes fixed the content has no influence, so the text layout is skipped.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f{m_FixedWidth, m_FixedHeight};
    Vector2f text{0.0f, 0.0f};
    if (m_ImagePosition != 2)
        text = SizeOf(GetStyleText(*this, content, RemoveOffset(m_Padding, Rectf(0, 0, 0, 0)), MeasuringColor(*this)));
    const Vector2f image = ImageSizeOf(content, m_ImagePosition);
    Vector2f size;
    Combine(m_ImagePosition, image, text, size);
    // Content with neither text nor a live image still gets the height of one line, so an empty
    // control does not collapse. With a line height of 13 and 6 of vertical padding, it is 19
    // high.
    if (m_ImagePosition != 2 && content.m_Text.IsEmpty() && ResolveAs<Texture>(content.m_Image) == nullptr)
        size.y = GetLineHeight();
    size.x += float(m_Padding.GetHorizontal());
    size.y += float(m_Padding.GetVertical());
    // Applied after the padding, so a fixed size is the whole outer size and no padding is added
    // to it.
    if (m_FixedWidth != 0.0f)
        size.x = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        size.y = m_FixedHeight;
    return size;
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    const Vector2f imageFull = ImageSizeOf(content, 0);
    // Only the height is answered, so the image width is left at 0. The height is the full one,
    // without the scaling that drawing applies.
    Vector2f image{0.0f, imageFull.y};
    Vector2f text{0.0f, 0.0f};
    if (m_ImagePosition != 2)
        text = SizeOf(
            GetStyleText(*this, content, RemoveOffset(m_Padding, Rectf(0, 0, width, 1000.0f)), MeasuringColor(*this)));
    Vector2f size;
    Combine(m_ImagePosition, image, text, size);
    // Empty content gives just the padding here; the one-line minimum exists only in CalcSize.
    return size.y + float(m_Padding.GetVertical());
}

void GUIStyle::CalcMinMaxWidth(const GUIContent& content, float* minWidth, float* maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        *minWidth = m_FixedWidth;
        *maxWidth = m_FixedWidth;
        return;
    }
    // Without the text rendering module nothing is measured.
    ITextRendering* rendering = GetITextRendering();
    // Both outputs then keep the values they had, so a caller has to initialise them.
    if (rendering == nullptr)
        return;
    float maxW = 0.0f;
    if (!content.m_Text.IsEmpty())
    {
        // Size and font style are passed on only with a font of the style's own; with a fallback
        // font both are 0, so the width is that of the font's default settings.
        const bool ownFont = ResolveAs<Font>(m_Font.GetInstanceID()) != nullptr;
        // The wrap width of 0 asks for unwrapped lines, which gives the widest the text needs. The
        // colour is plain white because only the bounds are used.
        maxW = SizeOf(rendering->GetTextMesh(content.m_Text.text, content.m_Text.length, GetCurrentFont(),
                                             TextAnchorOf(*this), 3, m_RichText != 0, true,
                                             ColorRGBA32(255, 255, 255, 255), ownFont ? m_FontSize : 0, 0.0f,
                                             float(kGUITabSize), 1.0f, ownFont ? m_FontStyle : 0))
                   .x;
    }
    // Wrapped text may shrink to 32 pixels, or to its own width when that is smaller: 120 gives a
    // minimum of 32, and 20 stays 20. Unwrapped text cannot shrink at all.
    float minW = m_WordWrap != 0 ? std::min(maxW, 32.0f) : maxW;
    const Vector2f image = ImageSizeOf(content, 0);
    if (ResolveAs<Texture>(content.m_Image) != nullptr)
    {
        switch (m_ImagePosition)
        {
            // Side by side, the image adds to both widths: wrapped text of 120 and an image of 16
            // give 48 and 136 before padding.
            case 0:
                minW += image.x;
                maxW += image.x;
                break;
            case 1:
                minW = std::max(minW, image.x);
                maxW = std::max(maxW, image.x);
                break;
            // Only the image shows, so the text widths measured above are dropped.
            case 2:
                minW = image.x;
                maxW = image.x;
                break;
            default: break;
        }
    }
    *minWidth = minW + float(m_Padding.GetHorizontal());
    *maxWidth = maxW + float(m_Padding.GetHorizontal());
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& position, const GUIContent& content, int cursorIndex) const
{
    const Rectf padded = RemoveOffset(m_Padding, position);
    TextMeshCacheEntry* text = GetStyleText(*this, content, padded, MeasuringColor(*this));
    // This also covers a missing text rendering module, so the module can be used below without
    // another test.
    if (text == nullptr)
        return Vector2f{0.0f, 0.0f};
    // The module keeps an index outside the text at the nearest end.
    const Vector2f cursor = GetITextRendering()->GetCursorPosition(*text, padded, cursorIndex, nullptr);
    // The cursor is found in the padded rect, to which the content offset is added just as
    // LayoutContent does for the drawn text.
    return Vector2f{cursor.x + m_ContentOffset.x, cursor.y + m_ContentOffset.y};
}

float GUIStyle::GetLineHeight() const
{
    const Font* font = GetCurrentFont();
    if (font == nullptr)
        return 0.0f;
    // Spacing grows in proportion to size: 18 at a font size of 16 becomes 36 at 32. A zero on
    // either side means no scaling, which also avoids a division by zero.
    if (m_FontSize != 0 && font->m_FontSize != 0)
        return font->m_LineSpacing * float(m_FontSize) / float(font->m_FontSize);
    return font->m_LineSpacing;
}

Font* GUIStyle::GetCurrentFont() const
{
    // The order matters: the built-in font comes last because asking for it reports an error when
    // it is missing.
    if (Font* own = ResolveAs<Font>(m_Font.GetInstanceID()))
        return own;
    if (Font* defaultFont = GetDefaultFont())
        return defaultFont;
    return GetBuiltinFont();
}

// Only the ID is kept, so the font is not owned here; once it is destroyed, styles fall through to
// the built-in font.
void GUIStyle::SetDefaultFont(Font* font) { s_DefaultFontID = font != nullptr ? font->GetInstanceID() : 0; }

Font* GUIStyle::GetDefaultFont() { return ResolveAs<Font>(s_DefaultFontID); }

Font* GUIStyle::GetBuiltinFont()
{
    // Looked up until the table knows it, then kept.
    if (s_BuiltinFontID == 0)
        s_BuiltinFontID = GetBuiltinResourceTable().FindInstanceID(ClassID::Font, "Arial.ttf");
    Font* font = ResolveAs<Font>(s_BuiltinFontID);
    // Nothing remembers the failure, so the message is repeated on each call while the font is
    // missing.
    if (font == nullptr)
        ReportError(LogModeLog, __LINE__, "Couldn't load default font or font material!");
    return font;
}

MonoBehaviour* GetDefaultGUISkin(int skinMode)
{
    if (s_DefaultSkinIDs[0] == 0)
        s_DefaultSkinIDs[0] = GetBuiltinResourceTable().FindInstanceID(ClassID::MonoBehaviour, "GameSkin/GameSkin.guiskin");
    // Guards the index into the three-entry array below.
    if (skinMode < 0 || skinMode > 2)
        return nullptr;
    // Has to run before ResolveAs, which loads the skin. A skin already in memory needs no
    // scripts, so the walk through the built-in file is skipped.
    if (skinMode == 0 && s_DefaultSkinIDs[0] != 0 && FindObjectInInstanceIDMap(s_DefaultSkinIDs[0]) == nullptr)
        LoadScriptsOfBuiltinResources();
    // The IDs of modes 1 and 2 stay 0, so those modes answer null.
    return ResolveAs<MonoBehaviour>(s_DefaultSkinIDs[skinMode]);
}

Quarn::Material* GetGUITextureClipMaterial()
{
    return GetBuiltinClipMaterial(s_ClipMaterialID, "Internal-GUITextureClip.shader");
}

Quarn::Material* GetGUITextClipMaterial()
{
    return GetBuiltinClipMaterial(s_ClipTextMaterialID, "Internal-GUITextureClipText.shader");
}

void ResetGUIStyleGlobals()
{
    // Only the IDs are cleared; the objects are not destroyed here. The fonts and the skin are
    // looked up again on the next need, and new clipping materials are made.
    s_DefaultFontID = 0;
    s_BuiltinFontID = 0;
    for (int& id : s_DefaultSkinIDs)
        id = 0;
    s_ClipMaterialID = 0;
    s_ClipTextMaterialID = 0;
}
