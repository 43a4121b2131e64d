#pragma once
// A scripting-API fixture for the GUI style tests: the runtime with the
// natives, a fresh GUI state and style globals, and a real dynamic font
// when the system has one.
#include "tests/scriptapi/CoreApiTestSupport.h"
#include "gui/GUIContent.h"
#include "gui/GUIStyle.h"
#include <string>

class Font;
class Texture2D;
class RenderTexture;

namespace styletest
{
class StyleTest : public sat::CoreApiTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A dynamic font over "DejaVu Sans" at the size; null when the system
    // has no such font.
    Font* MakeSystemFont(int fontSize);
    // A texture of 256 × 256 pixels for content images.
    RenderTexture* MakeImage();
    Texture2D* MakeBackground();

    int m_SavedMaxTextureSize = 0;
};

// Native content with the text (UTF-8) and image instance ID.
GUIContent MakeContent(const char* text, int image = 0);
} // namespace styletest
