/*
 * Runs one input through fonts and text meshes while a GlyphTextureDevice is the current graphics
 * device. FontSceneFuzzOne does the set-up, then FontSceneFuzzRun swaps in the device and changed
 * caps, loads the objects and drives each by its class. A nonzero fault count on the device aborts
 * the process; otherwise the objects are destroyed before the caps and previous device return.
 */
#include "FontSceneFuzzEntry.h"
#include "GlyphTextureDevice.h"
#include "tests/serialize/SceneFuzzEntry.cpp"
#include "gfx/device/GraphicsCaps.h"
#include "render/textures/Texture.h"
#include "text/Font.h"
#include "text/TextMesh.h"
#include "text/TextMeshGenerator.h"
#include "text/TextRenderingModule.h"
#include <cstdlib>
#include <string>

int FontSceneFuzzOne(const uint8_t* data, size_t size)
{
    SceneFuzzInitialize();
    FontSceneFuzzRun(data, size);
    return 0;
}

void FontSceneFuzzRun(const uint8_t* data, size_t size)
{
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    GlyphTextureDevice* device = QuarnNew<GlyphTextureDevice>(kMemGfxDevice);
    SetGfxDevice(device);
    GraphicsCaps& caps = GetGraphicsCaps();
    // A copy, since caps refers to the global that the next lines change.
    const GraphicsCaps saved = caps;
    // Small textures reach their limit soon: the overflow paths run too.
    caps.maxTextureSize = 512;
    // The input's length picks the upload path: 7 bytes take the CPU image, 8 the sub-rectangles.
    caps.fontTexturesUseCPUImage = size % 2 == 1;

    const std::vector<int> instanceIDs = SceneFuzzLoadAndAwake(data, size);
    static const char16_t kText[] = u"Slope <size=30>12</size> \u00e9\u4e2d<b>g</b>";
    const int length = int(sizeof(kText) / sizeof(kText[0])) - 1;
    volatile uint32_t sum = 0;
    for (int instanceID : instanceIDs)
    {
        Object* object = FindObjectInInstanceIDMap(instanceID);
        if (object == nullptr)
            continue;
        if (object->GetClassID() == ClassID::Font)
        {
            Font* font = static_cast<Font*>(object);
            FormatChanges changes;
            TextMeshGenerator::ParseRichText(kText, length, changes);
            // Size 0 means the font's own size; pass is the style, 0 plain and 1 bold.
            for (int pass = 0; pass < 2; ++pass)
                sum = sum + (font->CacheCharacters(kText, length, 0, pass, changes) ? 1u : 0u);
            Rectf uv, vert;
            bool flipped = false;
            for (int i = 0; i < length; ++i)
                sum = sum + (font->GetCharacterRenderInfo(kText[i], 0, 0, uv, vert, flipped) ? 1u : 0u);
            sum = sum + unsigned(font->GetCharacterIndexAtWidth(kText, length, 0, 0, 40.0f));
        }
        else if (object->GetClassID() == ClassID::TextMesh)
        {
            TextMesh* text = static_cast<TextMesh*>(object);
            text->SetUpRenderer();
            // The added character makes the text differ from the loaded one, even an empty one.
            text->SetText(text->GetText() + "!");
        }
    }
    // Every upload lay inside its texture and carried its rectangle's bytes.
    if (device->faults != 0)
        std::abort();
    FlushTextMeshCache();
    SceneFuzzMessageAndDestroy(instanceIDs);
    (void)sum;
    caps = saved;
    // Restored before the deletion, so the global never points at a deleted device; null if there
    // was none.
    SetGfxDevice(previous);
    device->DeleteDevice();
}
