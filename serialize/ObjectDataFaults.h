#pragma once
#include <string>

class Object;

// Damage found in the data of one loaded object (a field out of the range its
// use needs, an embedded file or program text that cannot be used): reported
// as "The file '<path>' has <what>" and noted as a fault of that file (see
// DataFaults.h), so that a headless run ends with the status of damaged data.
// An object that no file holds (made at run time, by a script or a test) is
// reported only: its data is not a file's. Callers say each damage once.
// Answers whether the object came from a file. Any thread.
bool ReportObjectDataFault(int instanceID, const std::string& what);
bool ReportObjectDataFault(const Object& object, const std::string& what);
