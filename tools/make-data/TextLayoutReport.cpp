// The content's report of the texts on screen, for checking the layout of a
// frame: on request, once the frame's last camera has drawn, it walks every text mesh and GUI text, takes the screen
// rectangle that the engine's own bounds of it cover through the camera that
// draws it, and logs
//   Layout: screen <width> <height>
//   Layout: text "<object>" "<text>" at <x> <y> size <w> <h> magnified <m> camera "<camera>"
// with x and y from the lower left corner of the screen. A text is visible
// when its object is active, its renderer (or GUI element) enabled, its text
// not empty, its material's colour and tint not faded out, and some of it is
// on the screen; only visible texts are logged (a text's shadow goes with it).
#include "TextLayoutReport.h"
#include "core/log/LogOutput.h"
#include "game/GameLiterals.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "scene/ClassIDs.h"
#include "scene/GameObject.h"
#include "scene/Object.h"
#include "scene/Transform.h"
#include "text/Font.h"
#include "text/GUIText.h"
#include "text/TextMesh.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Content
{
namespace
{
struct ScreenBox
{
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    void Add(const Vector3f& p)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
};

// The enabled on-screen cameras, in drawing order.
std::vector<Camera*> DrawingCameras()
{
    std::vector<Camera*> cameras;
    for (const PPtr<Camera>& camera : GetRenderManager().GetOnscreenCameras())
        if (Camera* c = camera.Dereference())
            if (c->GetEnabled() && c->GetGameObjectPtr() != nullptr && c->GetGameObjectPtr()->IsActiveInHierarchy())
                cameras.push_back(c);
    return cameras;
}

// The last camera that draws the layer: the one whose picture the text is
// seen in.
Camera* CameraOf(const std::vector<Camera*>& cameras, uint32_t layer)
{
    Camera* found = nullptr;
    for (Camera* camera : cameras)
        if ((camera->GetCullingMask() & (1u << layer)) != 0)
            found = camera;
    return found;
}

// A game object named "Shadow" under a text mesh with the same text.
bool IsShadowOf(Quarn::GameObject& object, const std::string& text)
{
    if (std::strcmp(object.GetName(), GameLiterals::kShadowObjectName) != 0)
        return false;
    Transform* parent = object.GetTransformPtr()->GetParent();
    Quarn::GameObject* owner = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    const TextMesh* main =
        owner != nullptr ? static_cast<TextMesh*>(owner->QueryComponentExactClass(ClassID::TextMesh)) : nullptr;
    return main != nullptr && main->GetText() == text;
}

// What the material multiplies its text's colour by: its _Color times its
// _TintColor, each where its shader has it.
Quarn::QuarnSavedColor TintOf(const Quarn::Material* material)
{
    Quarn::QuarnSavedColor tint;
    tint.r = tint.g = tint.b = tint.a = 1.0f;
    if (material == nullptr)
        return tint;
    for (const char* name : {"_Color", "_TintColor"})
    {
        FastPropertyName property;
        property.Init(name);
        if (!material->HasProperty(property))
            continue;
        const Quarn::QuarnSavedColor c = material->GetColor(property);
        tint.r *= c.r;
        tint.g *= c.g;
        tint.b *= c.b;
        tint.a *= c.a;
    }
    return tint;
}

bool FadedOut(const Quarn::Material* material) { return TintOf(material).a <= 0.01f; }

// The lines of the frame being reported.
std::string s_Layout;
// Whether the frames drawn now are reported.
bool s_Reported = false;

// The colour the glyphs are drawn in: the text's own, tinted by its
// material's colour and tint.
ColorRGBA32 InkOf(ColorRGBA32 own, const Quarn::Material* material)
{
    const Quarn::QuarnSavedColor tint = TintOf(material);
    auto times = [](uint8_t c, float by) { return uint8_t(std::clamp(float(c) * by, 0.0f, 255.0f) + 0.5f); };
    return ColorRGBA32(times(own.r, tint.r), times(own.g, tint.g), times(own.b, tint.b), times(own.a, tint.a));
}

void Print(const char* object, const std::string& text, const ScreenBox& box, float magnified, const char* camera,
           ColorRGBA32 ink)
{
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    std::replace(shown.begin(), shown.end(), '"', '\'');
    char line[512];
    std::snprintf(line, sizeof(line),
                  "Layout: text \"%s\" \"%s\" at %.1f %.1f size %.1f %.1f magnified %.2f camera \"%s\" ink %d %d %d\n", object,
                  shown.c_str(), box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY, magnified, camera, int(ink.r),
                  int(ink.g), int(ink.b));
    s_Layout += line;
}

bool Wanted()
{
    const char* wanted = std::getenv("QUARN_REPORT_TEXT_LAYOUT");
    return wanted != nullptr && std::strcmp(wanted, "0") != 0;
}

bool OnScreen(const ScreenBox& box, const Rectf& screen)
{
    return box.maxX > 0.0f && box.maxY > 0.0f && box.minX < screen.width && box.minY < screen.height;
}

void ReportTextMesh(TextMesh& text, const std::vector<Camera*>& cameras, const Rectf& screen)
{
    Quarn::GameObject* object = text.GetGameObjectPtr();
    if (object == nullptr || !object->IsActiveInHierarchy() || text.GetText().empty())
        return;
    // A shadow is drawn with its text, not as a text of its own.
    if (IsShadowOf(*object, text.GetText()))
        return;
    auto* renderer = static_cast<MeshRenderer*>(object->QueryComponentExactClass(ClassID::MeshRenderer));
    if (renderer == nullptr || !renderer->GetEnabled())
        return;
    if (renderer->GetMaterialCount() > 0 && FadedOut(renderer->GetMaterial(0).Dereference()))
        return;
    Camera* camera = CameraOf(cameras, object->GetLayer());
    Mesh* mesh = text.GetMesh();
    if (camera == nullptr || mesh == nullptr)
        return;
    const AABB& bounds = mesh->GetLocalAABB();
    if (bounds.m_Extent.x <= 0.0f && bounds.m_Extent.y <= 0.0f)
        return;
    const Matrix4x4f toWorld = object->GetTransformPtr()->GetLocalToWorldMatrix();
    ScreenBox box;
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f local(bounds.m_Center.x + ((corner & 1) ? bounds.m_Extent.x : -bounds.m_Extent.x),
                             bounds.m_Center.y + ((corner & 2) ? bounds.m_Extent.y : -bounds.m_Extent.y),
                             bounds.m_Center.z + ((corner & 4) ? bounds.m_Extent.z : -bounds.m_Extent.z));
        box.Add(camera->WorldToScreenPoint(toWorld.MultiplyPoint3(local)));
    }
    if (!OnScreen(box, screen))
        return;
    // One pixel of the rasterised glyphs is character size x pixel scale
    // units of the text's own space.
    const Font* font = text.GetFont();
    const float fontPixel = text.GetCharacterSize() * (font != nullptr ? font->m_PixelScale : 1.0f);
    const Vector3f origin = camera->WorldToScreenPoint(toWorld.MultiplyPoint3(bounds.m_Center));
    const Vector3f up = camera->WorldToScreenPoint(toWorld.MultiplyPoint3(bounds.m_Center + Vector3f(0, fontPixel, 0)));
    const float magnified = std::hypot(up.x - origin.x, up.y - origin.y);
    const Quarn::Material* material = renderer->GetMaterialCount() > 0 ? renderer->GetMaterial(0).Dereference() : nullptr;
    Print(object->GetName(), text.GetText(), box, magnified, camera->GetGameObjectPtr()->GetName(),
          InkOf(text.GetColor(), material));
}

void ReportGUIText(GUIText& text, const std::vector<Camera*>& cameras, const Rectf& screen)
{
    Quarn::GameObject* object = text.GetGameObjectPtr();
    if (object == nullptr || !object->IsActiveInHierarchy() || !text.GetEnabled() || text.GetText().empty())
        return;
    Camera* camera = CameraOf(cameras, object->GetLayer());
    if (camera == nullptr)
        return;
    const Rectf rect = text.ScreenRectInCamera(camera->GetScreenViewportRect());
    ScreenBox box;
    box.Add(Vector3f(rect.x, rect.y, 0));
    box.Add(Vector3f(rect.x + rect.width, rect.y + rect.height, 0));
    if (!OnScreen(box, screen))
        return;
    // Pixel-correct text draws its glyphs at their rasterised size; other
    // text scales them by the element's scale and the font's pixel scale.
    float magnified = 1.0f;
    if (!text.m_PixelCorrect)
    {
        Font* font = nullptr;
        Quarn::Material* material = nullptr;
        text.GetFontAndMaterial(font, material);
        magnified = std::fabs(object->GetTransformPtr()->GetWorldScaleLossy().y *
                              (font != nullptr ? font->m_PixelScale : 1.0f) * 0.05f * screen.height);
    }
    Print(object->GetName(), text.GetText(), box, magnified, camera->GetGameObjectPtr()->GetName(), text.m_Color);
}
} // namespace

void SetReportsTextLayout(bool on)
{
    s_Reported = on;
}

bool ReportsTextLayout()
{
    return s_Reported;
}

void ReportTextLayout()
{
    if (!Wanted())
        return;
    // Once the last camera of the frame has drawn.
    const std::vector<Camera*> cameras = DrawingCameras();
    if (cameras.empty() || GetRenderManager().GetCurrentCamera() != cameras.back())
        return;
    const Rectf screen = GetRenderManager().GetWindowRect();
    char line[64];
    std::snprintf(line, sizeof(line), "Layout: screen %d %d\n", int(screen.width), int(screen.height));
    s_Layout = line;
    std::vector<Object*> texts;
    ForEachObjectInInstanceIDMap([&](Object* object) {
        if (object != nullptr && (object->GetClassID() == ClassID::TextMesh || object->GetClassID() == ClassID::GUIText))
            texts.push_back(object);
    });
    // Instance IDs sort the lines the same way on every run.
    std::sort(texts.begin(), texts.end(),
              [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    for (Object* object : texts)
    {
        if (object->GetClassID() == ClassID::TextMesh)
            ReportTextMesh(*static_cast<TextMesh*>(object), cameras, screen);
        else
            ReportGUIText(*static_cast<GUIText*>(object), cameras, screen);
    }
    PrintConsole("%s", s_Layout.c_str());
}
} // namespace Content
