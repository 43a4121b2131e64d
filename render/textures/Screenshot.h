#pragma once
#include <string>

// Screenshots: a request (a file path and a super-size factor) is served when
// the shell prepares the next frame for presentation. The main thread reads
// the frame back (rendering it n x n times with sub-pixel camera offsets for
// a super-size factor n of 2 or more) and a writer thread stores it as an RGB
// PNG file. At most one write runs at a time.
namespace Screenshot
{
// Stores the request for the next present: the path is used as given; a
// factor below 2 takes a plain capture. A request not yet served is
// replaced.
void Request(const std::string& path, int superSize);
// A path is pending.
bool IsPending();
// Serves the pending request from the bound colour target (main thread):
// "Failed to capture screen shot" when the frame cannot be read back (or the
// super-sized image would not fit 32-bit sizes); the request is consumed
// either way. Nothing without a request.
void CaptureAndSave();
// The writer thread's body for one job (path and image, both owned by the
// job): the image as RGB24 into a PNG file, "Failed to store screen shot"
// when that fails.
void* WriterThreadMain(void* job);
} // namespace Screenshot

// Waits until a screenshot being written is finished (engine clean-up).
void JoinScreenshotThread();
