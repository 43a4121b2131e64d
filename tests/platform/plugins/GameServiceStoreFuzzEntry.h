#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the bytes of a game-service store file. The service opens
// it (refusing it when damaged) and answers a sign-in, a score report, a
// leaderboard load and the achievement and player loads from it. Answers 0.
int GameServiceStoreFuzzOne(const uint8_t* data, size_t size);
