#pragma once
#include <string>
#include <vector>

// The checks the player makes of its Data folder before any scene runs, so
// that a damaged folder is refused with one line instead of failing half-way
// through a run. Each answers an empty text when all is well, otherwise the
// line to print: "The Data folder <folder> is damaged: <file>: <reason>".

// The managed metadata ("Managed/global-metadata.dat") is there and belongs
// to this build: its signature, version and class-registry hash.
std::string CheckDataFolderMetadata(const std::string& dataFolder);
// One serialized file of the folder (a path relative to it) is there and
// passes the reader's header, type-table and object-table checks, with every
// offset and size inside the file; every other serialized file it names
// that stands in the folder is a regular file; and every file of the folder
// that its sound clips name for their data ("sharedassets1.resource") is a
// regular file that holds every byte range they name in it.
std::string CheckDataFolderSerializedFile(const std::string& dataFolder, const std::string& file);
// Every scene of the build: its level file ("mainData" for the first) and
// its shared assets ("sharedassets<i>.assets"), given the level files in
// scene order.
std::string CheckDataFolderScenes(const std::string& dataFolder, const std::vector<std::string>& levelFiles);
// Why a file of the folder (a path relative to it) is no regular file:
// "missing", or what stands in its place; empty for a regular file.
std::string CheckDataFolderFile(const std::string& dataFolder, const std::string& file);
// The line for a Data folder that cannot be listed (openError, an errno
// value, not 0) or has no entries; empty when it can be listed and has some.
std::string DataFolderListingLine(const std::string& dataFolder, int openError, bool hasEntries);
// The same for the folder as it is now.
std::string CheckDataFolderListing(const std::string& dataFolder);
