#pragma once
#include <cstddef>
#include <cstdint>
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
//
// In the fields form only the objects' numbers are listed, one line each,
// tab-separated: the file offset, the byte size, the kind ("value", or the
// "count" of an array's elements, or the "length" of a string's bytes), the
// stored type, the object's path ID and class name, the field path
// ("m_Mesh.m_SubMeshes[0].topology") and the value. Arrays show their first
// 8 elements, as in the listing. The header's and the metadata's numbers
// come first, in the same form (paths "header.fileSize",
// "metadata.types[3].typeTree.nodes[5].byteSize", "metadata.objects[0].pathID";
// the object "metadata", or an object table entry's path ID; the class of
// the type or object a number describes, else "SerializedFile"; a
// big-endian number's type ends in "BE"). A damage tool sets these numbers
// one at a time.
enum class DumpForm { Listing, Fields };
int DumpSerializedFile(SerializedFileReader& reader, std::string& out, std::vector<std::string>& warnings,
                       DumpForm form = DumpForm::Listing);

// A file with a version this reader does not know may still be a newer
// serialized file; it is one only when its header's sizes fit the file:
// random bytes rarely do. The bytes are those at the base offset (at least
// 8 for a fit), length the whole file's.
bool HeaderSizesFit(const uint8_t* start, size_t count, uint64_t length, uint32_t baseOffset);
// The kind of file the bytes at the base offset show instead of a serialized
// file, when they begin with the signature of another file the player reads
// ("a web stream (signature QuarnRaw)"); empty otherwise. Such a file's first
// words are its signature's letters, which a serialized file's reader would
// take for sizes.
std::string OtherFileKind(const uint8_t* start, size_t count);
