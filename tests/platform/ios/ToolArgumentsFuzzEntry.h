#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input for the option loops of quarn-hostinfo, quarn-window and
// make-data: the first byte picks the program (its value modulo 3), the rest
// are the words after the program name, separated by zero bytes. The usage
// texts and refusals go to standard output and standard error. Answers 0; a
// broken promise (a status other than -1, 0 and 2, an option taken that was
// not given, a value given twice and taken) aborts.
int ToolArgumentsFuzzOne(const uint8_t* data, size_t size);
