#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input for the readers of what the device and the build hand the
// player, chosen by the first byte (its low three bits); the rest is what
// that reader gets:
//   0  an embedded provisioning profile, read for the install mode;
//   1  a remote notification's payload (a property list);
//   2  a serialized file of the Data folder, checked as the player checks
//      "mainData" before any scene runs;
//   3  the managed metadata of the Data folder, checked likewise;
//   4  the report a crashed run left, saved at the next start (over a device
//      host that runs for the whole fuzzing process).
// Answers 0; a broken promise of a reader aborts.
int DeviceFilesFuzzOne(const uint8_t* data, size_t size);
