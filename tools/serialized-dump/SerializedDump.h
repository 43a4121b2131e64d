#pragma once
#include <string>
#include <vector>

class SerializedFileReader;

// Appends a readable listing of an open serialized file: header, type table,
// objects (with each object's fields when the file has type trees), script
// references and externals. Field listings show the first elements of each
// array. Objects whose fields cannot be decoded (their type has no stored
// layout, or their data does not follow it) are listed without fields and
// named in warnings; answers how many there were.
int DumpSerializedFile(SerializedFileReader& reader, std::string& out, std::vector<std::string>& warnings);
