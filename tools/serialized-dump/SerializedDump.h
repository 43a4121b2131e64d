#pragma once
#include <string>

class SerializedFileReader;

// Appends a readable listing of an open serialized file: header, type table,
// objects (with each object's fields when the file has type trees), script
// references and externals. Field listings show the first elements of each
// array.
void DumpSerializedFile(SerializedFileReader& reader, std::string& out);
