#pragma once
// The game's two native functions, called from its scripts with texts as
// zero-terminated byte strings (which the caller frees after the call).
//
// OpenUrlWithFallback opens the first link through the system and, when the
// system does not open it, the second; a null or non-ASCII link counts as not
// opened. Links go to the device host's URL handling, which opens only links
// of its openable schemes and never through a shell. The caller learns nothing
// of the outcome.
//
// StoreAppVersion writes the main bundle's build version (the Info
// dictionary's "CFBundleVersion") into the standard user defaults under
// "app_version", where the scripts read it as a player preference; without a
// build version the entry is removed. Nothing is synchronised to disk here.
//
// Both do nothing while no device host runs. Main thread only.
extern "C"
{
void OpenUrlWithFallback(const char* url, const char* fallbackUrl);
void StoreAppVersion();
}
