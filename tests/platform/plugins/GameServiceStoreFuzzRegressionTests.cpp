#include "GameServiceStoreFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A store as the service writes it, with a signed-up player, a friend, a
// board with scores and an achievement with progress.
const char* kStore = R"({
  "localPlayer": {"id": "G:me", "alias": "Me", "underage": false, "photo": ""},
  "players": [{"id": "G:ann", "alias": "Ann", "friend": true, "photo": "ann.png"}],
  "leaderboards": [{"id": "board", "title": "Best runs", "scores": [
    {"player": "G:ann", "value": 300, "date": 1.5e9}, {"player": "G:me", "value": 20, "date": 1.5e9}]}],
  "achievements": [{"id": "first", "title": "First", "achieved": "a", "unachieved": "u", "hidden": false,
                    "points": 10, "image": ""}],
  "progress": {"G:me": {"first": {"percent": 20.0, "date": 1.5e9}}}
})";

// The written store and damaged copies of it (bytes changed, cuts) open and
// answer without fault.
TEST(GameServiceStoreFuzzRegression, WrittenAndDamagedStoresRunClean)
{
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs, kStore, 0, 7, 0, '\x01');
    inputs.push_back("{}");
    inputs.push_back("");
    inputs.push_back(std::string(200, '['));
    WriteFuzzSeeds("store", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(GameServiceStoreFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
} // namespace
