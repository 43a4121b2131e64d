#pragma once
#include <string>

// Yes/no flags kept in the player preferences as the texts "yes" and "no".
// Main thread, like the preferences themselves.

// True for the stored text "yes", false for "no" (exact comparison), the
// default for any other text, another kind of value or nothing.
bool GetPrefYesNo(const std::string& key, bool defaultValue);
// Stores "yes" or "no"; false when there is no preference store.
bool SetPrefYesNo(const std::string& key, bool value);
