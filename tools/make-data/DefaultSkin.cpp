/*
 * Builds the default GUI skin for the data tool: it draws a small set of flat framed textures,
 * creates a skin with its twenty styles, and puts the skin and textures into the resources it is
 * given. Control runs one way, from the texture table to pixels, then to a map by file name that
 * the style setup looks its backgrounds up in. The file names are therefore shared keys between
 * the table and the style code. The styles have to be created before they are filled in, and
 * adding to the resources comes last, after the steps that can fail.
 */
#include "DefaultSkin.h"
#include "core/math/Color.h"
#include "gui/GUIStyle.h"
#include "platform/runtime/Mrt.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scripting/MonoBehaviour.h"
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <algorithm>

namespace QE = QuarnEngine;

namespace
{
// The skin takes this ID and the textures follow it in table order, so the 26 entries occupy 11001
// to 11026. Inserting or reordering an entry renumbers those after it.
const int64_t kSkinLocalID = 11000;

// One skin texture: a fill inside a frame. The fills tell the states apart
// (normal grey, hover blue, active orange, on green), the frames the kinds.
struct SkinTexture
{
    // Also the key the styles look the texture up by, and, less its extension, the texture's name.
    const char* file;  // under "GameSkin/", as the built-in table names it
    int width, height;
    ColorRGBA32 fill;
    ColorRGBA32 frame;
    // In pixels, counted inwards from each side; the style borders below are wider than this, so
    // the frame lies in the part that isn't stretched.
    int frameWidth;
};

// The frame of the buttons, toggles and slider thumbs, so that within one kind the states differ
// by fill alone.
const ColorRGBA32 kDark(40, 40, 40, 255);
const ColorRGBA32 kNormal(96, 96, 96, 255);
// Serves as a fill for hovered controls and also as the frame of the focused text field.
const ColorRGBA32 kHover(64, 128, 208, 255);
const ColorRGBA32 kActive(208, 128, 48, 255);
const ColorRGBA32 kOn(64, 160, 80, 255);
const ColorRGBA32 kOnHover(96, 200, 112, 255);
const ColorRGBA32 kOnActive(160, 208, 64, 255);

// In local ID order from 11001.
const SkinTexture kTextures[] = {
    {"box.png", 16, 16, ColorRGBA32(40, 40, 48, 200), ColorRGBA32(90, 90, 100, 255), 1},
    {"button active.png", 16, 16, kActive, kDark, 2},
    {"button hover.png", 16, 16, kHover, kDark, 2},
    {"button on hover.png", 16, 16, kOnHover, kDark, 2},
    {"button on.png", 16, 16, kOn, kDark, 2},
    {"button.png", 16, 16, kNormal, kDark, 2},
    {"horizontal scrollbar thumb.png", 16, 13, ColorRGBA32(140, 140, 140, 255), ColorRGBA32(60, 60, 60, 255), 2},
    {"horizontal scrollbar.png", 16, 15, ColorRGBA32(50, 50, 50, 255), ColorRGBA32(30, 30, 30, 255), 1},
    {"horizontalslider.png", 16, 12, ColorRGBA32(60, 60, 60, 255), ColorRGBA32(30, 30, 30, 255), 1},
    {"slider thumb active.png", 12, 12, kActive, kDark, 2},
    {"slider thumb.png", 12, 12, ColorRGBA32(160, 160, 160, 255), kDark, 2},
    {"slidert humb hover.png", 12, 12, kHover, kDark, 2},
    {"toggle active.png", 14, 14, kActive, kDark, 2},
    {"toggle hover.png", 14, 14, kHover, kDark, 2},
    {"toggle on hover.png", 14, 14, kOnHover, kDark, 2},
    {"toggle on.png", 14, 14, kOn, kDark, 2},
    {"toggle on active.png", 14, 14, kOnActive, kDark, 2},
    {"toggle.png", 14, 14, kNormal, kDark, 2},
    {"vertical scrollbar thumb.png", 13, 16, ColorRGBA32(140, 140, 140, 255), ColorRGBA32(60, 60, 60, 255), 2},
    {"vertical scrollbar.png", 15, 16, ColorRGBA32(50, 50, 50, 255), ColorRGBA32(30, 30, 30, 255), 1},
    {"verticalslider.png", 12, 16, ColorRGBA32(60, 60, 60, 255), ColorRGBA32(30, 30, 30, 255), 1},
    {"window on.png", 16, 32, ColorRGBA32(48, 48, 56, 235), ColorRGBA32(140, 140, 200, 255), 2},
    {"window.png", 16, 32, ColorRGBA32(48, 48, 56, 235), ColorRGBA32(100, 100, 110, 255), 2},
    {"textfield.png", 16, 16, ColorRGBA32(24, 24, 24, 255), ColorRGBA32(80, 80, 80, 255), 1},
    {"textfield on.png", 16, 16, ColorRGBA32(24, 24, 24, 255), kHover, 1},
    {"textfield hover.png", 16, 16, ColorRGBA32(24, 24, 24, 255), ColorRGBA32(120, 120, 120, 255), 1},
};

// The texture's pixels: the frame's width of frame colour on every side,
// the fill inside.
Texture2D* MakeTexture(const SkinTexture& entry)
{
    Texture2D* texture = static_cast<Texture2D*>(ProduceObject(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetToDefaults();
    std::string name = entry.file;
    // Cuts exactly four characters, so "box.png" becomes "box". An entry needs a three-letter
    // extension; a name shorter than four characters would wrap the unsigned size.
    name.resize(name.size() - 4);  // without ".png"
    texture->SetName(name.c_str());
    // The pixel storage is fetched after this has succeeded. The format has four bytes a pixel,
    // which the writes below count on.
    if (!texture->InitTexture(entry.width, entry.height, kTexFormatRGBA32, 0, 1))
    {
        // The caller gets no pointer to a failed texture, so it is destroyed here.
        DestroySingleObject(texture);
        return nullptr;
    }
    uint8_t* pixels = texture->GetTexData()->GetData();
    for (int y = 0; y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x)
        {
            // Distance to the nearest side, 0 on the outermost pixels. In a 16 by 16 texture with
            // a frame of 2, x = 1, y = 5 gives 1 and takes the frame colour; x = 2 gives 2 and
            // takes the fill, leaving a 12 by 12 middle.
            const int edge = std::min(std::min(x, entry.width - 1 - x), std::min(y, entry.height - 1 - y));
            const ColorRGBA32& c = edge < entry.frameWidth ? entry.frame : entry.fill;
            // Rows follow each other without padding: at width 16, x = 3, y = 2 starts at byte 4 *
            // (2 * 16 + 3) = 140.
            uint8_t* p = pixels + 4 * (y * entry.width + x);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    // Clamped, so that stretched middles never sample the opposite edge.
    texture->SetWrapMode(1);
    return texture;
}

::GUIStyle& Native(QE::GUIStyle* style) { return *static_cast<::GUIStyle*>(style->m_Ptr); }

void SetState(GUIStyleState& state, Texture2D* background, const ColorRGBAf& textColor)
{
    // The background is held by instance ID, with 0 for none, so the texture has to exist as an
    // object before the style refers to it.
    state.m_Background = PPtr<Texture2D>(background != nullptr ? background->GetInstanceID() : 0);
    state.m_TextColor = textColor;
}

const ColorRGBAf kText(0.9f, 0.9f, 0.9f, 1.0f);
const ColorRGBAf kBrightText(1.0f, 1.0f, 1.0f, 1.0f);

// The looks of the twenty styles.
void SetUpStyles(QE::GUISkin& skin, const std::map<std::string, Texture2D*>& textures)
{
    // Throws std::out_of_range for a name that isn't in the table, so a renamed texture has to be
    // changed in both places.
    auto tex = [&](const char* file) { return textures.at(file); };

    ::GUIStyle& box = Native(skin.m_Box);
    SetState(box.m_Normal, tex("box.png"), kText);
    // Six pixels kept on each side of a 16 pixel texture leave a 4 pixel middle to stretch.
    box.m_Border = ::RectOffset{6, 6, 6, 6};
    box.m_Margin = ::RectOffset{4, 4, 4, 4};
    box.m_Padding = ::RectOffset{4, 4, 4, 4};
    box.m_Alignment = 1;

    ::GUIStyle& button = Native(skin.m_Button);
    SetState(button.m_Normal, tex("button.png"), kText);
    SetState(button.m_Hover, tex("button hover.png"), kBrightText);
    SetState(button.m_Active, tex("button active.png"), kBrightText);
    SetState(button.m_OnNormal, tex("button on.png"), kText);
    SetState(button.m_OnHover, tex("button on hover.png"), kBrightText);
    // The table has no separate texture for a pressed button that is on, so it shares the orange
    // one; the toggle has its own.
    SetState(button.m_OnActive, tex("button active.png"), kBrightText);
    button.m_Border = ::RectOffset{4, 4, 4, 4};
    button.m_Margin = ::RectOffset{4, 4, 3, 3};
    button.m_Padding = ::RectOffset{6, 6, 3, 3};
    button.m_Alignment = 4;

    ::GUIStyle& toggle = Native(skin.m_Toggle);
    SetState(toggle.m_Normal, tex("toggle.png"), kText);
    SetState(toggle.m_Hover, tex("toggle hover.png"), kBrightText);
    SetState(toggle.m_Active, tex("toggle active.png"), kBrightText);
    SetState(toggle.m_OnNormal, tex("toggle on.png"), kText);
    SetState(toggle.m_OnHover, tex("toggle on hover.png"), kBrightText);
    SetState(toggle.m_OnActive, tex("toggle on active.png"), kBrightText);
    // As large as the 14 by 14 texture itself, so the tick box keeps its size while the control
    // grows with its text.
    toggle.m_Border = ::RectOffset{14, 0, 14, 0};
    toggle.m_Margin = ::RectOffset{4, 4, 4, 4};
    // 18 is the box's 14 pixels and a gap of 4 before the text.
    toggle.m_Padding = ::RectOffset{18, 0, 1, 0};
    toggle.m_Overflow = ::RectOffset{0, 0, 0, 0};

    ::GUIStyle& label = Native(skin.m_Label);
    SetState(label.m_Normal, nullptr, kText);
    label.m_Margin = ::RectOffset{4, 4, 2, 2};
    label.m_Padding = ::RectOffset{2, 2, 2, 2};
    label.m_WordWrap = 1;

    // Both text styles get the same look; what sets the text area apart follows the loop.
    for (QE::GUIStyle* field : {skin.m_TextField, skin.m_TextArea})
    {
        ::GUIStyle& text = Native(field);
        SetState(text.m_Normal, tex("textfield.png"), kText);
        SetState(text.m_Hover, tex("textfield hover.png"), kBrightText);
        // The focused field and the on state share the texture with the blue frame.
        SetState(text.m_Focused, tex("textfield on.png"), kBrightText);
        SetState(text.m_OnNormal, tex("textfield on.png"), kText);
        text.m_Border = ::RectOffset{3, 3, 3, 3};
        text.m_Margin = ::RectOffset{4, 4, 2, 2};
        text.m_Padding = ::RectOffset{3, 3, 3, 3};
        text.m_TextClipping = 1;
    }
    Native(skin.m_TextArea).m_WordWrap = 1;

    ::GUIStyle& window = Native(skin.m_Window);
    SetState(window.m_Normal, tex("window.png"), kText);
    SetState(window.m_OnNormal, tex("window on.png"), kBrightText);
    // The 18 pixels at the top keep the title band unstretched; with 8 at the bottom, 6 of the
    // texture's 32 rows stretch.
    window.m_Border = ::RectOffset{8, 8, 18, 8};
    window.m_Margin = ::RectOffset{0, 0, 0, 0};
    window.m_Padding = ::RectOffset{8, 8, 20, 8};
    window.m_Alignment = 1;
    // Lifts the title into the band: the padding starts content at 20, and 20 - 18 puts the title
    // 2 pixels below the top edge.
    window.m_ContentOffset = Vector2f(0.0f, -18.0f);

    ::GUIStyle& hSlider = Native(skin.m_HorizontalSlider);
    SetState(hSlider.m_Normal, tex("horizontalslider.png"), kText);
    hSlider.m_Border = ::RectOffset{3, 3, 0, 0};
    hSlider.m_Margin = ::RectOffset{4, 4, 4, 4};
    // Equals the texture's height, so the track stretches along its length alone.
    hSlider.m_FixedHeight = 12.0f;
    ::GUIStyle& vSlider = Native(skin.m_VerticalSlider);
    SetState(vSlider.m_Normal, tex("verticalslider.png"), kText);
    vSlider.m_Border = ::RectOffset{0, 0, 3, 3};
    vSlider.m_Margin = ::RectOffset{4, 4, 4, 4};
    vSlider.m_FixedWidth = 12.0f;
    // The upright controls turn the stretching round: fixed in width, growing in height.
    vSlider.m_StretchWidth = 0;
    vSlider.m_StretchHeight = 1;
    for (QE::GUIStyle* field : {skin.m_HorizontalSliderThumb, skin.m_VerticalSliderThumb})
    {
        ::GUIStyle& thumb = Native(field);
        SetState(thumb.m_Normal, tex("slider thumb.png"), kText);
        // The odd spelling matches the table's entry and has to stay the same as it.
        SetState(thumb.m_Hover, tex("slidert humb hover.png"), kText);
        SetState(thumb.m_Active, tex("slider thumb active.png"), kText);
        thumb.m_Border = ::RectOffset{4, 4, 4, 4};
        // Fixed both ways at the texture's 12 by 12, so one look serves both sliders.
        thumb.m_FixedWidth = 12.0f;
        thumb.m_FixedHeight = 12.0f;
    }

    ::GUIStyle& hBar = Native(skin.m_HorizontalScrollbar);
    SetState(hBar.m_Normal, tex("horizontal scrollbar.png"), kText);
    hBar.m_Border = ::RectOffset{4, 4, 0, 0};
    hBar.m_Margin = ::RectOffset{4, 4, 1, 4};
    hBar.m_FixedHeight = 15.0f;
    ::GUIStyle& hThumb = Native(skin.m_HorizontalScrollbarThumb);
    SetState(hThumb.m_Normal, tex("horizontal scrollbar thumb.png"), kText);
    hThumb.m_Border = ::RectOffset{4, 4, 4, 4};
    hThumb.m_Padding = ::RectOffset{6, 6, 0, 0};
    // Two pixels less than the bar's 15, and the height of the thumb's own texture.
    hThumb.m_FixedHeight = 13.0f;
    ::GUIStyle& vBar = Native(skin.m_VerticalScrollbar);
    SetState(vBar.m_Normal, tex("vertical scrollbar.png"), kText);
    vBar.m_Border = ::RectOffset{0, 0, 4, 4};
    vBar.m_Margin = ::RectOffset{1, 4, 4, 4};
    vBar.m_FixedWidth = 15.0f;
    vBar.m_StretchWidth = 0;
    vBar.m_StretchHeight = 1;
    ::GUIStyle& vThumb = Native(skin.m_VerticalScrollbarThumb);
    SetState(vThumb.m_Normal, tex("vertical scrollbar thumb.png"), kText);
    vThumb.m_Border = ::RectOffset{4, 4, 4, 4};
    vThumb.m_Padding = ::RectOffset{0, 0, 6, 6};
    vThumb.m_FixedWidth = 13.0f;
    vThumb.m_StretchWidth = 0;
    vThumb.m_StretchHeight = 1;
    // The scroll bars' end buttons keep the new style's look (no background,
    // no size); the scroll view has no background.
    Native(skin.m_ScrollView).m_Padding = ::RectOffset{1, 1, 1, 1};
    // The styles that show text draw it at 16 pixels, whatever size the
    // default font rasterises at for the game's own texts.
    for (QE::GUIStyle* style : {skin.m_Box, skin.m_Button, skin.m_Toggle, skin.m_Label, skin.m_TextField, skin.m_TextArea,
                                skin.m_Window})
        Native(style).m_FontSize = 16;
}
} // namespace

// Returns false, with a message on stderr, if a texture or the skin can't be made. Nothing has
// been added to the resources by then, so a failure leaves them as they were.
bool AddDefaultSkin(FileContents& resources)
{
    std::map<std::string, Texture2D*> textures;
    // Keeps the table's order for the local IDs. The map sorts by name, which would put the text
    // fields before the toggles and change the numbering.
    std::vector<Texture2D*> ordered;
    for (const SkinTexture& entry : kTextures)
    {
        Texture2D* texture = MakeTexture(entry);
        if (texture == nullptr)
        {
            std::fprintf(stderr, "make-data: cannot make the skin texture %s\n", entry.file);
            return false;
        }
        textures[entry.file] = texture;
        ordered.push_back(texture);
    }

    QE::GUISkin* skin = QE::ScriptableObject::CreateInstance<QE::GUISkin>();
    // The native half is needed as well, since it is what gets named and stored at the end.
    if (skin == nullptr || skin->m_CachedPtr == nullptr)
    {
        std::fprintf(stderr, "make-data: cannot make the default GUI skin\n");
        return false;
    }
    // Every style field needs an object before the setup below, which dereferences the native
    // pointers without checking them. A style added to the skin belongs in this list too.
    for (QE::GUIStyle** field :
         {&skin->m_Box, &skin->m_Button, &skin->m_Toggle, &skin->m_Label, &skin->m_TextField, &skin->m_TextArea,
          &skin->m_Window, &skin->m_HorizontalSlider, &skin->m_HorizontalSliderThumb, &skin->m_VerticalSlider,
          &skin->m_VerticalSliderThumb, &skin->m_HorizontalScrollbar, &skin->m_HorizontalScrollbarThumb,
          &skin->m_HorizontalScrollbarLeftButton, &skin->m_HorizontalScrollbarRightButton, &skin->m_VerticalScrollbar,
          &skin->m_VerticalScrollbarThumb, &skin->m_VerticalScrollbarUpButton, &skin->m_VerticalScrollbarDownButton,
          &skin->m_ScrollView})
        *field = QE::GUIStyle::New();
    // No custom styles.
    skin->m_CustomStyles = mrt::ArrayNewOf<QE::GUIStyle*>(mrt::GetClass<QE::GUIStyle>(), 0);
    SetUpStyles(*skin, textures);
    // Names the styles as the skin registers them.
    skin->RebuildStyleTable();

    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(skin->m_CachedPtr);
    behaviour->SetName("GameSkin");
    resources.AddScripted(*behaviour, kSkinLocalID);
    // The first entry, i = 0, gets 11001 and the last, i = 25, gets 11026.
    for (size_t i = 0; i < ordered.size(); ++i)
        resources.Add(ordered[i], kSkinLocalID + 1 + int64_t(i));
    return true;
}
