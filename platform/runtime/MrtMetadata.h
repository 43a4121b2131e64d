#pragma once
#include <string>

namespace mrt
{
// The check Init makes of the metadata file at path: signature, version,
// registry hash, images and literals must be those of the compiled-in
// registry, with nothing after them. False with the reason in error.
bool CheckMetadata(const std::string& path, std::string& error);
}
