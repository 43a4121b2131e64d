#pragma once
// The power-loss mode of the file-fault switch (DataHomeFiles.h): it keeps
// what the disk of the data home has made durable, as a disk that loses its
// power would keep it, and at the chosen operation puts the home back to
// that and ends the process at once:
//  - a file's data written since its last sync goes back to the bytes it
//    held at that sync (the bytes a file held before this process first
//    changed its name are taken as synced); a file never synced is empty
//    where its name lasts, and gone where it does not;
//  - a folder's entries made, renamed or removed since the folder's last
//    sync go back to what they were at that sync (a folder made since its
//    parent's last sync goes with all it holds). The home's own entry is the
//    system's and lasts.
// Every step of the home's file layer tells it what it does, under one lock
// that makes the steps one after the other, so that the loss falls between
// two of them.
#include <mutex>
#include <string>

namespace ios
{
// Turns the tracking on (the switch's setting K:POWERLOSS).
void StartPowerLossTracking();
bool PowerLossTracking();
// The lock every step of the home's file layer holds from its check to its
// end while the tracking is on.
std::recursive_mutex& PowerLossStepLock();
// Before the entry at path changes: a file is made there, renamed from or
// over it, removed; a folder is made.
void NoteEntryChange(const std::string& path);
// After a file was opened for writing at path (fd its descriptor).
void NoteOpenedForWriting(int fd);
// After a sync of the descriptor (a file's or a folder's) succeeded.
void NoteSynced(int fd, const std::string& path);
// Puts the home back to what the disk made durable, tells the loss on the
// standard error ("Power lost at operation N, <operation> of <path>") and
// ends the process at once, as the power going would: no exit handler runs.
[[noreturn]] void LosePower(long operation, const char* what, const std::string& path);
} // namespace ios
