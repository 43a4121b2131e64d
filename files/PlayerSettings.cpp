/*
 * Implements the settings' old-name registration, default cursor, range clamping and the queries
 * made by other code. The cursor is applied after class initialisation and again after a load with
 * a graphics device, both times through ApplyDefaultCursor. A static initialiser at the end
 * registers a callback, so the colour space is looked up from the settings when it is asked for.
 */
#include "files/PlayerSettings.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "files/CursorState.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "scene/ManagerContext.h"
#include "serialize/SafeReadVisitor.h"

PlayerSettings::PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

PlayerSettings::~PlayerSettings() {}

void PlayerSettings::InitializeClass()
{
    // Each pair gives the old field name, then the name Transfer uses. The second must match
    // Transfer's string exactly.
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterAllowNameConversion("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterAllowNameConversion("PlayerSettings", "firstStreamedLevelWithResources", "firstStreamedSceneWithResources");
}

void PlayerSettings::PostInitializeClass()
{
    // The manager may not exist yet; AfterLoad then applies the cursor once settings are loaded.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->ApplyDefaultCursor();
}

void PlayerSettings::ApplyDefaultCursor()
{
    Texture2D* texture = defaultCursor.DereferenceChecked();
    SetDefaultCursor(texture, cursorHotspot.x, cursorHotspot.y);
}

void PlayerSettings::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    if ((loadMode & 3) != 0 && IsGfxDevice())
        ApplyDefaultCursor();
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Clamps to the nearest end, so 7 becomes 3, whereas the check in Transfer replaces 7 with the
    // default 1.
    m_RenderingPath = m_RenderingPath < 0 ? 0 : m_RenderingPath > 3 ? 3 : m_RenderingPath;
    m_ActiveColorSpace = m_ActiveColorSpace < 0 ? 0 : m_ActiveColorSpace > 1 ? 1 : m_ActiveColorSpace;
}

bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default:
        ReportError(LogModeError, __LINE__, "orientation out of range");
        return false;
    }
}

int PlayerSettings::GetEffectiveColorSpace() const
{
    // The stored value is left alone: a stored 1 gives 0 without sRGB support and 1 with it.
    return GetGraphicsCaps().gles.hasSRGB ? m_ActiveColorSpace : 0;
}

PlayerSettings& GetPlayerSettings()
{
    return static_cast<PlayerSettings&>(GetManagerFromTable(kPlayerSettingsSlot));
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetManagerPtrFromTable(kPlayerSettingsSlot));
}

namespace
{
// The active colour space is the settings' effective one; -1 while there are
// no settings.
int ActiveColorSpaceOfPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetEffectiveColorSpace() : -1;
}

// The comma expression makes the registration call during static initialisation and yields true;
// the constant exists to carry that call.
const bool g_ActiveColorSpaceSourceSet = (SetActiveColorSpaceSource(&ActiveColorSpaceOfPlayerSettings), true);
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(PlayerSettings)
