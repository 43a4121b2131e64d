#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the text of a match-making reply, parsed as the client
// parses it and read into each response record (a read may raise the
// class library's exceptions, never crash); a parsed reply must write back
// to JSON that parses again. Answers 0.
int MatchReplyFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: the managed runtime with the API's classes.
void MatchReplyFuzzInitialize();
