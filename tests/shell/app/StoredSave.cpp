#include "StoredSave.h"
#include "game/services/SaveData.h"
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
    for (const auto& entry : std::filesystem::directory_iterator(documents, error))
        if (entry.path().extension() == ".sav")
            saves.push_back(entry.path());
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
    return rows != nullptr ? int(rows->size) : 0;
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
    Game::SaveData::Scramble(save->Name, body.data(), body.size());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
    return bool(out);
}
} // namespace playertest
