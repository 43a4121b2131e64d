#pragma once
#include <string>
#include <vector>

class ArchiveStorage;
class AssetBundle;
class WebStreamDecompressor;

// The name of a bundle's folder below "archive:/", from the name of its first
// file: "CAB..." and "CustomAssetBundle..." give the name and '/',
// "BuildPlayer..." its last component without extension and '/', anything
// else the empty string.
std::string GetArchiveRelativeName(const std::string& fileName);
// True for an empty extension, "assets" or "sharedAssets": only such files
// of a bundle are serialized files.
bool HasAssetsFileExtension(const std::string& path);

// The bundle of a finished download: the one extracted from the stream
// before, or a new one from its files. Null with an error report when the
// stream holds no valid bundle, collides with a loaded bundle or was built
// for another runtime.
AssetBundle* ExtractAssetBundle(WebStreamDecompressor* stream, const std::string& displayName, bool checkCompatibility);
// Finds the bundle object stored in the file at path (or makes an empty
// one), gives it its storage and registers it. Null when refused.
AssetBundle* LoadAssetBundle(const std::string& displayName, const std::string& path, ArchiveStorage* storage,
                             WebStreamDecompressor* stream, bool checkCompatibility);
// False with the message filled when the bundle predates this runtime.
bool CheckRuntimeCompatibility(AssetBundle& bundle, const std::string& displayName, std::string& message);
// False with the message filled when the open file at path stores classes or
// scripts whose layout differs from the running ones.
bool CheckScriptCompatibility(const std::string& path, const std::string& displayName, std::string& message);
void UnloadSerializedFiles(const std::vector<std::string>& paths);

// Unregisters the bundle and takes its files apart: with unloadAllLoadedObjects
// every object loaded from them is deleted, otherwise those objects stay as
// detached copies. Then the bundle object goes and its files are closed.
void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects);
