#pragma once
#include <cstddef>
#include <string>

// The data files the engine found damaged or missing while it ran. Each place
// that reports such a file (a read past a file's end, a reference into a file
// that is not there, a resource file or block that cannot be read, a scene
// file that does not load) also notes it here, so that the program running
// the engine can tell at its end that its data was not whole, whatever the
// engine did about it (the player ends with a status of its own). Any thread.

// Notes a fault of the file (its path as the report names it); what says
// what is wrong with it ("is corrupted", "refers to the missing file 'x'").
void NoteDataFault(const char* file, const char* what);
// The faults noted so far.
size_t GetDataFaultCount();
// The first fault noted, as a phrase: "the file 'level0' is corrupted";
// empty when there is none.
std::string GetFirstDataFault();
// Forgets every fault (for tests that start the engine more than once).
void ResetDataFaults();
