/*
 * Fills the label once at start from the application's version, converting it to UTF-8 to join the
 * prefix and back to a managed string for the label.
 */
#include "game/frontend/menus/VersionLabel.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/StoredFieldChecks.h"
#include "game/services/AppVersion.h"
#include "game/services/SaveStream.h"
#include <string>

namespace Game
{
void VersionLabel::Start()
{
    mrt::String* version = AppVersion::Get();
    if (TextIsNullOrEmpty(version))
    {
        // The label is cleared explicitly, so neither the prefix alone nor text already set on it
        // shows.
        Checked(Label)->set_Text(mrt::StringNew(""));
        return;
    }
    const std::string text = std::string(GameLiterals::kVersionLabelPrefix) + ToUtf8(version);
    Checked(Label)->set_Text(mrt::StringNew(text.c_str()));
}

MRT_CLASS(VersionLabel, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "VersionLabel")
{
    c.Field("Label", &VersionLabel::Label, mrt::kFieldPublic, kNeeded);
    c.Method<&VersionLabel::Start>("Start", mrt::kMethodPrivate);
}
} // namespace Game
