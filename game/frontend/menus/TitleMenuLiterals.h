#pragma once
// The fixed texts of the title menus: the popup controller's stored keys, the
// names of its kinds (part of the seen keys, so they never change), its
// scheduled steps and analytics events, and the keys of the preference
// toggle and the news screen's seen marks.
#include "game/GameLiterals.h"

namespace GameLiterals
{
// A kind counts as seen once its key (this prefix and the kind's member
// name) is in the save store.
inline constexpr const char* kPopupSeenPrefix = "popup_seen_";
inline constexpr const char* kPopupKindNames[4] = {"Archive", "Worlds", "Characters", "Item"};
inline constexpr const char* kPopupCloudCountKey = "popup_cloud_count";
inline constexpr const char* kPopupOpenMethod = "Open";
inline constexpr const char* kPopupShowCloseMethod = "ShowCloseButton";
inline constexpr const char* kPopupReleasePageMethod = "ReleasePage";
// The news popup event (its id, the coin balance rounded down to thousands,
// the rank) and the cloud event (the count of stores with this one). The key
// of the rounded balance is the run report's key of its rounded count; it
// and the rank key are the ones the rank screen's event uses too.
inline constexpr const char* kNewsPopupEvent = "News Popup";
inline constexpr const char* kNewsPopupIdKey = "Id";
inline constexpr const char* kRoundedCoinsKey = kRunBonusKey;
inline constexpr const char* kPlayerRankKey = "Rank";
inline constexpr const char* kCloudStoresEvent = "Cloud Stores";
inline constexpr const char* kCloudStoresKey = "Devices";
// Logged once per kind that cannot be opened (no pages or no title).
inline constexpr const char* kPopupKindUnusable = "Popup kind has no pages or no title: ";

// The preference toggle's key (0 = on), and the suffix of a news entry's
// seen key.
inline constexpr const char* kPreferenceToggleKey = "menu_preference_off";
inline constexpr const char* kNewsSeenSuffix = "_seen";
// The drawer's step that switches it off after a hide.
inline constexpr const char* kDrawerDeactivateMethod = "Deactivate";
} // namespace GameLiterals
