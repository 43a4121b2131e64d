#pragma once
#include <string>

// The application's well-known folders (the native side of the scripting
// API's data, streaming-assets, persistent-data and temporary-cache paths).

// The engine's data folder as the local file system reports it: the
// application bundle joined with "Data" (or the recorded data folder).
std::string GetDataPath();
// GetDataPath joined with "Raw".
std::string GetStreamingAssetsPath();
// The documents folder, created with its missing parents when absent; empty
// when the device gives none or it cannot be created.
std::string GetPersistentDataPath();
// The same for the caches folder.
std::string GetTemporaryCachePath();
