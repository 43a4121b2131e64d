#pragma once
#include <string>

class AfterLoadQueue;

// Start-up without graphics: puts the seven settings managers of the file
// (player, input, build, graphics, quality, run-on-load and cloud settings)
// into their slots. Answers an error message, empty on success; the class
// ID of the manager the file did not give, when asked.
std::string PreloadGlobalManagerFile(const char* path, int* missingClassID = nullptr);
// Start-up with graphics: fills every global slot from the file (creating a
// missing manager from code), checks the table against all loaded managers
// and reserves the low instance IDs. Answers an error message, empty on
// success.
std::string PlayerLoadGlobalManagers(const char* path);
// A loaded scene's managers: the queue's manager bucket gets its after-load
// calls, then the table takes the loaded managers.
void RegisterLoadedManagers(AfterLoadQueue& queue);
