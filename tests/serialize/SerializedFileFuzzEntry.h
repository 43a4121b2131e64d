#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the bytes of a serialized file, opened by the serialized
// file reader from an in-memory file (the first byte's lowest bit also tries
// the built-in resource flag); every object whose class can be produced is
// produced and read, then destroyed. Answers 0.
int SerializedFileFuzzOne(const uint8_t* data, size_t size);
// The same without the process set-up, for callers that made the file
// system, the asynchronous read manager and the class registry themselves.
void SerializedFileFuzzRead(const uint8_t* data, size_t size);
// Process set-up: memory, logging silenced, file system with the memory
// handler, the asynchronous read manager, the class registry, converters.
void SerializedFileFuzzInitialize();
