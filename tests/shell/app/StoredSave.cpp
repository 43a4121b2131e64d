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
} // namespace

std::map<std::string, int32_t> StoredInts(const std::filesystem::path& documents, const std::vector<std::string>& keys)
{
    std::vector<std::filesystem::path> saves;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(documents, error))
        if (entry.path().extension() == ".sav")
            saves.push_back(entry.path());
    if (saves.size() != 1 || !StartRuntime())
        return {};
    std::ifstream in(saves[0], std::ios::binary);
    const std::vector<char> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(stored.size()));
    if (!stored.empty())
        std::memcpy(bytes->Items(), stored.data(), stored.size());
    // A store file is named after its store.
    const std::string name = saves[0].stem().string();
    Game::SaveData* save = Game::SaveData::Parse(mrt::StringNewLen(name.data(), name.size()), bytes, 0, true);
    if (save == nullptr)
        return {};
    std::map<std::string, int32_t> values;
    for (const std::string& key : keys)
        values[key] = save->GetInt(mrt::StringNewLen(key.data(), key.size()));
    return values;
}
} // namespace playertest
