#pragma once
#include <string>
#include <vector>

class SerializedFileReader;

// Appends a readable listing of an open serialized file: header, type table,
// objects (with each object's fields when the file has type trees), script
// references and externals. Field listings show the first elements of each
// array. Objects whose type has no stored layout (always so in a file
// without type trees) are listed without fields, each such type named in a
// warning; objects whose data does not follow their stored layout are named
// in warnings too. Answers how many objects did not follow their layout: the
// file is then damaged, which a file without type trees is not.
int DumpSerializedFile(SerializedFileReader& reader, std::string& out, std::vector<std::string>& warnings);
