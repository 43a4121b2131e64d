#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input for the readers of the plugin layer, chosen by the first
// byte (low two bits); the rest is what that reader gets:
//   0  the bytes a client sends to the loopback HTTP server, delivered to the
//      match-making and the analytics stand-ins over the loopback;
//   1  a match table file, loaded by a match-making service that then lists
//      its matches;
//   2  an advertising configuration file;
//   3  a player photo of the game-service stand-in (its PNG header).
// Answers 0; a broken promise of a reader aborts.
int ServiceInputsFuzzOne(const uint8_t* data, size_t size);
