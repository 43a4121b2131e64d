/*
 * Reads and rewrites the files a player run left behind, using the game's own save parser inside
 * the test program. The save functions go through LoadStored, which finds the single store file,
 * starts the managed runtime if it is not up and parses the bytes into managed objects. The
 * defaults functions go through ReadDefaults and need no runtime. Nothing is cached, so each call
 * sees the file as it is on disk at that moment. Failures are told by the return value, not
 * reported to the test framework.
 */
#include "StoredSave.h"
#include "game/ManagedList.h"
#include "game/services/SaveData.h"
#include "game/services/SaveStream.h"
#include "platform/ios/PropertyList.h"
#include "platform/ios/Value.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/RegisterInternalCalls.h"
#include "tests/support/TempFolder.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace playertest
{
namespace
{
// The managed runtime of this test program, started once.
bool StartRuntime()
{
    // The runtime belongs to the whole process, so one that is already up is used as it is.
    if (mrt::IsInitialized())
        return true;
    RegisterAllInternalCalls();
    TempFolder folder;
    if (folder.Path().empty())
        return false;
    const std::string file = folder / "global-metadata.dat";
    bool started = mrt::WriteMetadataFile(file.c_str());
    if (started)
    {
        mrt::SetDataDirectory(folder.Path().c_str());
        // Init comes last: the internal calls are registered, the metadata file is written and the
        // data directory points at its folder by then. A failed write skips Init and is returned
        // as false.
        started = mrt::Init("Test Domain");
    }
    return started;
}

// The one store file of the folder, parsed; null when there is none, more
// than one, or it does not parse. Its path in path.
Game::SaveData* LoadStored(const std::filesystem::path& documents, std::filesystem::path* path)
{
    std::vector<std::filesystem::path> saves;
    std::error_code error;
    // With an error code passed, a folder that cannot be opened yields no entries instead of
    // throwing, and so ends as "no single store file" below.
    for (const auto& entry : std::filesystem::directory_iterator(documents, error))
        if (entry.path().extension() == ".sav")
            saves.push_back(entry.path());
    // The count is tested first, so the runtime is not started when there is nothing to parse.
    if (saves.size() != 1 || !StartRuntime())
        return nullptr;
    *path = saves[0];
    std::ifstream in(saves[0], std::ios::binary);
    const std::vector<char> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(stored.size()));
    if (!stored.empty())
        std::memcpy(bytes->Items(), stored.data(), stored.size());
    // A store file is named after its store.
    const std::string name = saves[0].stem().string();
    // For a file "a.sav" the name passed is "a". It matters beyond the lookup: RewriteStoredSave
    // scrambles the body with the store's name.
    return Game::SaveData::Parse(mrt::StringNewLen(name.data(), name.size()), bytes, 0, true);
}

mrt::String* Text(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }
} // namespace

std::map<std::string, int32_t> StoredInts(const std::filesystem::path& documents, const std::vector<std::string>& keys)
{
    std::filesystem::path path;
    Game::SaveData* save = LoadStored(documents, &path);
    if (save == nullptr)
        return {};
    std::map<std::string, int32_t> values;
    for (const std::string& key : keys)
        values[key] = save->GetInt(Text(key));
    return values;
}

bool StoredValues(const std::filesystem::path& documents, int32_t* coins, const std::vector<std::string>& floatKeys,
                  std::map<std::string, float>* floats)
{
    std::filesystem::path path;
    Game::SaveData* save = LoadStored(documents, &path);
    if (save == nullptr)
        return false;
    *coins = save->Coins;
    // Adds to the caller's map and leaves its other entries alone; when loading fails, neither
    // output is touched.
    for (const std::string& key : floatKeys)
        (*floats)[key] = save->GetFloat(Text(key));
    return true;
}

int StoredHighScoreCount(const std::filesystem::path& documents, const std::string& key)
{
    std::filesystem::path path;
    Game::SaveData* save = LoadStored(documents, &path);
    if (save == nullptr)
        return -1;
    Game::HighScoreList* rows = save->GetHighScores(Text(key));
    // A missing table counts as 0 rows, which keeps it apart from the -1 of a save that could not
    // be loaded.
    return rows != nullptr ? int(rows->size) : 0;
}

std::vector<std::string> StoredHighScoreNames(const std::filesystem::path& documents, const std::string& key)
{
    std::filesystem::path path;
    Game::SaveData* save = LoadStored(documents, &path);
    if (save == nullptr)
        return {};
    std::vector<std::string> names;
    Game::HighScoreList* rows = save->GetHighScores(Text(key));
    // The null test stands in the loop condition ahead of ListCount, so a missing table gives an
    // empty list.
    for (int32_t i = 0; rows != nullptr && i < Game::ListCount(rows); ++i)
    {
        Game::HighScoreEntry* row = Game::ListAt(rows, i);
        // A row without a name still adds an entry, so position i in the result stays row i of the
        // table.
        names.push_back(row != nullptr && row->Name != nullptr ? Game::ToUtf8(row->Name) : std::string());
    }
    return names;
}

namespace
{
// The one defaults file of the home's Library/Preferences folder and what it
// holds; an empty path when there is none or it does not parse.
std::filesystem::path ReadDefaults(const std::filesystem::path& home, ios::Value* values)
{
    std::error_code error;
    // The first .plist entry met settles the answer, also when it fails to parse; later entries
    // are not looked at.
    for (const auto& entry : std::filesystem::directory_iterator(home / "Library" / "Preferences", error))
    {
        if (entry.path().extension() != ".plist")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string ignored;
        // The path doubles as the success flag: callers test it for empty before they use the
        // values.
        return ios::ReadPropertyList(text, values, &ignored) ? entry.path() : std::filesystem::path();
    }
    return {};
}
} // namespace

std::string StoredDefaultsText(const std::filesystem::path& home, const std::string& key)
{
    ios::Value values;
    if (ReadDefaults(home, &values).empty())
        return {};
    const ios::Value* value = values.Find(key);
    // A value of another type than string is answered like a missing key.
    return value != nullptr && value->IsString() ? value->StringValue() : std::string();
}

bool SetStoredDefaultsText(const std::filesystem::path& home, const std::string& key, const std::string& text)
{
    ios::Value values;
    const std::filesystem::path path = ReadDefaults(home, &values);
    if (path.empty())
        return false;
    // Only this key changes; the whole set of values read above is written back, so the other
    // settings survive.
    values.Set(key, ios::Value::String(text));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << ios::WritePropertyList(values);
    return bool(out);
}

bool RewriteStoredSave(const std::filesystem::path& documents, const std::function<void(Game::SaveData*)>& edit)
{
    std::filesystem::path path;
    Game::SaveData* save = LoadStored(documents, &path);
    if (save == nullptr)
        return false;
    edit(save);
    Game::SaveWriter writer;
    save->WriteBody(writer);
    std::vector<uint8_t>& body = writer.Bytes();
    // Scrambling works in place on the writer's own buffer, so it must follow WriteBody and
    // precede the write to disk. It is keyed by the store's name, which LoadStored takes from the
    // file name; the file therefore goes back to the same path.
    Game::SaveData::Scramble(save->Name, body.data(), body.size());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
    return bool(out);
}
} // namespace playertest
