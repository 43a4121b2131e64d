/*
 * Turns an unpacked web stream or an archive into a registered AssetBundle, and takes such a
 * bundle apart again. ExtractAssetBundle opens a stream's serialized files under archive names and
 * checks their types, then LoadAssetBundle finds or makes the bundle object, attaches its storage
 * and registers it. UnloadAssetBundle reverses this, working from the bundle's list of file names.
 * Both directions build paths with GetArchiveRelativeName and pick serialized files with
 * HasAssetsFileExtension, so a change to either helper affects loading and unloading alike.
 */
#include "files/AssetBundleLoading.h"
#include "core/log/LogOutput.h"
#include "core/utility/PathNameUtility.h"
#include "core/utility/StringUtility.h"
#include "files/ArchiveStorage.h"
#include "files/AssetBundle.h"
#include "files/AssetBundleFileSystem.h"
#include "files/AssetBundleManager.h"
#include "files/BuildSettings.h"
#include "files/FileStream.h"
#include "files/WebStreamDecompressor.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFile.h"
#include <cstring>
#include <set>

namespace
{
bool BeginsWithText(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// The folder part is ignored, and the text may stand anywhere in the last component.
bool LastComponentContains(const std::string& path, const char* text)
{
    return GetLastPathNameComponent(path).find(text) != std::string::npos;
}
} // namespace

// Gives the folder that a bundle's files share under the archive root. "CAB-1" gives "CAB-1/", and
// "BuildPlayer-Level1.sharedAssets" gives "BuildPlayer-Level1/", the same folder as
// "BuildPlayer-Level1". Any other name gives an empty string, which places the files directly
// under the root.
std::string GetArchiveRelativeName(const std::string& fileName)
{
    if (BeginsWithText(fileName, "CustomAssetBundle") || BeginsWithText(fileName, "CAB"))
        return fileName + "/";
    if (BeginsWithText(fileName, "BuildPlayer"))
        return DeletePathNameExtension(GetLastPathNameComponent(fileName)) + "/";
    return std::string();
}

// Tells serialized files from other data: "CAB-1" and "Level.sharedAssets" pass, "CAB-1.resource"
// does not. The comparison is case-sensitive.
bool HasAssetsFileExtension(const std::string& path)
{
    const std::string extension = GetPathNameExtension(path);
    return extension.empty() || extension == "assets" || extension == "sharedAssets";
}

void UnloadSerializedFiles(const std::vector<std::string>& paths)
{
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr)
        return;
    for (const std::string& path : paths)
        manager->UnloadFile(path.c_str());
}

bool CheckRuntimeCompatibility(AssetBundle& bundle, const std::string& displayName, std::string& message)
{
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    message = FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this newer "
                           "version of the Quarn runtime. Rebuild the AssetBundle to fix this error.",
                           displayName.c_str());
    return false;
}

bool CheckScriptCompatibility(const std::string& path, const std::string& displayName, std::string& message)
{
    PersistentManager* manager = GetPersistentManager();
    SerializedFileReader* file = manager != nullptr ? manager->GetSerializedFileAtPath(path.c_str()) : nullptr;
    // A file that isn't open, or that carries type trees, passes without any hash being compared.
    if (file == nullptr || file->HasTypeTrees())
        return true;
    BuildSettings* settings = GetBuildSettingsPtr();
    for (const std::pair<const int32_t, SerializedType>& type : file->GetTypes())
    {
        const bool isScript = IsScriptTypeID(type.first);
        Hash128 expected;
        if (settings != nullptr)
        {
            if (isScript)
            {
                Hash128 scriptID;
                // Copies as many bytes as the hash holds, so the stored script ID must be at least
                // that long.
                memcpy(scriptID.hashData.bytes, type.second.scriptID, sizeof(scriptID.hashData.bytes));
                expected = settings->GetScriptHash(scriptID);
            }
            else
                expected = settings->GetRuntimeClassHash(type.first);
        }
        // One differing type is enough to refuse the file; the message is written only then.
        if (memcmp(expected.hashData.bytes, type.second.oldTypeHash, sizeof(expected.hashData.bytes)) == 0)
            continue;
        message = FormatString(
            isScript ? "The AssetBundle '%s' could not be loaded because it references scripts that are not compatible "
                       "with the currently loaded ones. Rebuild the AssetBundle to fix this error."
                     : "The AssetBundle '%s' could not be loaded because it contains run-time classes of incompatible "
                       "version. Rebuild the AssetBundle to fix this error.",
            displayName.c_str());
        return false;
    }
    return true;
}

AssetBundle* ExtractAssetBundle(WebStreamDecompressor* stream, const std::string& displayName, bool checkCompatibility)
{
    if (stream == nullptr || stream->GetFileStream() == nullptr)
        return nullptr;
    // A copy of the list, so the loops below don't depend on the stream's own vector.
    const std::vector<FileStream::Entry> entries = stream->GetFileStream()->GetEntries();

    // A stream that was extracted before leads back to its existing bundle. The ID may outlive the
    // object, so the object is looked up and its class tested before the cast.
    if (!entries.empty() && stream->GetAssetBundleInstanceID() != 0)
    {
        Object* extracted = FindObjectInInstanceIDMap(stream->GetAssetBundleInstanceID());
        if (extracted != nullptr && extracted->IsDerivedFromClassID(ClassID::AssetBundle))
            return static_cast<AssetBundle*>(extracted);
    }

    // A scene bundle may have its "BuildPlayer-" file in first or second place, so both are
    // tested. An empty list fails the next check, which is why entries[0] can be used from there
    // on.
    const bool streamedScenes = (!entries.empty() && LastComponentContains(entries[0].name, "BuildPlayer-")) ||
                                (entries.size() >= 2 && LastComponentContains(entries[1].name, "BuildPlayer-"));
    if (!streamedScenes &&
        (entries.empty() || (!LastComponentContains(entries[0].name, "CustomAssetBundle") &&
                             !LastComponentContains(entries[0].name, "CAB"))))
    {
        ReportError(LogModeError, __LINE__, "The quarn3d file is not a valid AssetBundle.");
        return nullptr;
    }
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr)
        return nullptr;

    // Held from the duplicate check until all files are opened and checked, so that no other
    // thread holding to this lock can load the same paths in between. Every return in this stretch
    // has to unlock first.
    manager->Lock();
    const std::string archivePath = GetArchivePath(GetArchiveRelativeName(entries[0].name));
    // All names are tested before any file is opened, so a refusal here has nothing to undo.
    for (const FileStream::Entry& entry : entries)
        if (manager->IsFileLoaded((archivePath + entry.name).c_str()))
        {
            manager->Unlock();
            ReportError(LogModeError, __LINE__,
                        "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files are "
                        "already loaded",
                        displayName.c_str());
            return nullptr;
        }

    // Remembers what this call opened, so that a later failure closes those files and no others.
    std::vector<std::string> opened;
    for (const FileStream::Entry& entry : entries)
    {
        const std::string path = archivePath + entry.name;
        if (!HasAssetsFileExtension(path))
            continue;
        // The archive path is the name the file is known by; writtenPath is where its bytes are
        // read from. Without a written path the load fails.
        if (entry.writtenPath.empty() ||
            !manager->LoadFileStream(path.c_str(), entry.writtenPath.c_str(), 256, 0, -1))
        {
            manager->Unlock();
            ReportError(LogModeError, __LINE__,
                        "The AssetBundle '%s' can't be loaded because it was not built with the right version or "
                        "build target.",
                        displayName.c_str());
            UnloadSerializedFiles(opened);
            return nullptr;
        }
        opened.push_back(path);
    }

    // Runs after the files are opened, because the check reads the types from the open file. The
    // runtime check has to wait for the bundle object and is done in LoadAssetBundle.
    if (checkCompatibility)
        for (const std::string& path : opened)
        {
            std::string message;
            if (!CheckScriptCompatibility(path, displayName, message))
            {
                manager->Unlock();
                ReportError(LogModeError, __LINE__, "%s", message.c_str());
                UnloadSerializedFiles(opened);
                return nullptr;
            }
        }
    manager->Unlock();
    return LoadAssetBundle(displayName, archivePath + entries[0].name, nullptr, stream, checkCompatibility);
}

AssetBundle* LoadAssetBundle(const std::string& displayName, const std::string& path, ArchiveStorage* storage,
                             WebStreamDecompressor* stream, bool checkCompatibility)
{
    AssetBundle* bundle = nullptr;
    if (PersistentManager* manager = GetPersistentManager())
    {
        int64_t localID = 0;
        // The bundle object is looked for under local ID 1, then 2; a localID of 0 means neither
        // holds one.
        if (manager->GetStoredClassIDAtPath(path.c_str(), 1) == ClassID::AssetBundle)
            localID = 1;
        else if (manager->GetStoredClassIDAtPath(path.c_str(), 2) == ClassID::AssetBundle)
            localID = 2;
        if (localID != 0)
        {
            Object* stored = PPtr<Object>(manager->InstanceIDForPathAndLocalID(path.c_str(), localID)).Dereference();
            if (stored != nullptr && stored->IsDerivedFromClassID(ClassID::AssetBundle))
                bundle = static_cast<AssetBundle*>(stored);
        }
    }
    // Without a stored bundle object an empty one is made, so the files still have an owner. Its
    // compatibility is set to 0 last, over the constructor's 1, so it is refused whenever the
    // checks are on.
    if (bundle == nullptr)
    {
        bundle = static_cast<AssetBundle*>(ProduceObject(ClassID::AssetBundle, 0, kMemFile, kCreateObjectDefault));
        if (bundle == nullptr)
            return nullptr;
        bundle->ResetToDefaults();
        bundle->AfterLoad(4);
        bundle->m_RuntimeCompatibility = 0;
    }

    if (storage != nullptr || bundle->GetArchiveStorage() != nullptr)
    {
        // Taking the storage out first lets the same pointer be set again without being deleted. A
        // different old storage is deleted here, and a null argument leaves the bundle with none.
        if (ArchiveStorage* old = bundle->TakeArchiveStorage(); old != nullptr && old != storage)
        {
            GetAssetBundleFileSystem()->UnmountArchive(old);
            QuarnDelete(old, kMemFile);
        }
        bundle->SetArchiveStorage(storage);
    }
    if (stream != nullptr)
    {
        bundle->SetSourceWebStream(stream);
        // Lets the next ExtractAssetBundle call on this stream find the bundle.
        stream->SetAssetBundleInstanceID(bundle->GetInstanceID());
    }

    // Comes after the storage and stream are attached, because UnloadAssetBundle gets the file
    // names from them, and before registration, so a refused bundle is not registered here.
    // Refusal also deletes an archive storage passed in.
    if (checkCompatibility)
    {
        std::string message;
        if (!CheckRuntimeCompatibility(*bundle, displayName, message))
        {
            ReportError(LogModeError, __LINE__, "%s", message.c_str());
            UnloadAssetBundle(bundle, true);
            return nullptr;
        }
    }
    GetAssetBundleManager().RegisterAssetBundle(*bundle);
    return bundle;
}

namespace
{
// Deletes every loaded object of the file, then forgets the file's IDs.
void DeleteObjectsOfFile(PersistentManager& manager, const std::string& path)
{
    // The IDs are collected before anything is deleted; those without a loaded object are skipped
    // below.
    std::set<int> instanceIDs;
    manager.GetInstanceIDsOfFile(path.c_str(), instanceIDs);
    LockObjectCreation();
    for (int instanceID : instanceIDs)
        if (Object* object = FindObjectInInstanceIDMap(instanceID))
            DeleteObjectInternal(object);
    UnlockObjectCreation();
    manager.RemoveInstanceIDsOfFile(path.c_str());
}
} // namespace

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects)
{
    if (bundle == nullptr)
        return;
    GetAssetBundleManager().UnregisterAssetBundle(*bundle);

    // Everything needed after the bundle object is gone is taken now: the
    // bundle may be among the objects its files delete.
    std::vector<std::string> names;
    if (!bundle->GetFileNames(names))
    {
        ReportError(LogModeError, __LINE__, "Resource file has already been unloaded.");
        return;
    }
    const int bundleID = bundle->GetInstanceID();
    ArchiveStorage* storage = bundle->TakeArchiveStorage();
    // The stream's files stay until their serialized files are closed.
    WebStreamDecompressor* stream = bundle->GetSourceWebStream();
    // The bundle's destructor releases its own reference, so this one keeps the stream alive until
    // the end of the function.
    if (stream != nullptr)
        stream->Retain();

    PersistentManager* manager = GetPersistentManager();
    // The list can be empty, as an archive storage without files still counts as a source, so
    // front() needs the test. The prefix must come out as it did on loading, or the paths below
    // would match nothing.
    const std::string prefix = names.empty() ? GetArchivePath("") : GetArchivePath(GetArchiveRelativeName(names.front()));
    for (const std::string& name : names)
    {
        const std::string path = prefix + name;
        if (manager != nullptr)
        {
            // Either way the file's IDs are forgotten. With false, objects already loaded stay
            // alive but lose their tie to the file.
            if (unloadAllLoadedObjects)
                DeleteObjectsOfFile(*manager, path);
            else
                manager->RemoveInstanceIDsOfFile(path.c_str());
        }
        GetAssetBundleFileSystem()->UnmapPath(path);
    }
    bundle = nullptr;
    // Goes by ID because the loop above may already have deleted the bundle along with its file's
    // objects.
    DestroyObjectByInstanceID(bundleID);

    // Files are closed only after their objects and IDs are dealt with, and before the storage and
    // stream holding their bytes are let go.
    if (manager != nullptr)
        for (const std::string& name : names)
            if (HasAssetsFileExtension(prefix + name))
                manager->UnloadFile((prefix + name).c_str());

    if (storage != nullptr)
    {
        GetAssetBundleFileSystem()->UnmountArchive(storage);
        QuarnDelete(storage, kMemFile);
    }
    if (stream != nullptr)
        stream->Release();
}
