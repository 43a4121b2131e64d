/*
 * Copies one fuzz input into a managed array, parses it as a stored save and, if a store results,
 * serializes that into a writer whose bytes are discarded.
 */
#include "SaveFileFuzzEntry.h"
#include "game/services/SaveData.h"
#include "scripting/ScriptingRuntime.h"
#include "tests/support/FuzzProcess.h"
#include "tests/support/TempFolder.h"
#include <cstring>

void SaveFileFuzzInitialize() { InitializeFuzzManagedRuntime(); }

int SaveFileFuzzOne(const uint8_t* data, size_t size)
{
    SaveFileFuzzInitialize();
    auto* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(size));
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size != 0)
        std::memcpy(bytes->Items(), data, size);
    Game::SaveData* store = Game::SaveData::Parse(mrt::StringNew(kSaveFuzzStoreName), bytes, 0, false);
    if (store != nullptr)
    {
        // What was read must write again.
        Game::SaveWriter writer;
        store->WriteBody(writer);
    }
    return 0;
}
