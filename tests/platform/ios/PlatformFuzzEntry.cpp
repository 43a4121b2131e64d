/*
 * Feeds one input to one parser of the device host and traps when the answer breaks a rule that
 * can be checked from outside. A refusal by a parser is a normal outcome, so most error texts are
 * dropped. The first byte chooses the parser and the rest is its input; the helpers bring those
 * bytes into the form each parser takes and keep nothing between calls.
 */
#include "PlatformFuzzEntry.h"
#include "FuzzWords.h"
#include "platform/ios/Device.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/InputScript.h"
#include "platform/ios/LaunchArguments.h"
#include "platform/ios/PropertyList.h"
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// The reader wants a path, so the bytes go into an in-memory file that is opened again through
// /proc/self/fd. That open starts at offset 0, so no seek is needed after the write.
void ReadPNG(const uint8_t* data, size_t size)
{
    const int descriptor = memfd_create("fuzz-png", MFD_CLOEXEC);
    if (descriptor < 0)
        return;
    if (write(descriptor, data, size) == ssize_t(size))
    {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        std::string reason;
        if (ios::ReadPNGFile("/proc/self/fd/" + std::to_string(descriptor), &rgba, &width, &height, &reason) &&
            rgba.size() != size_t(width) * size_t(height) * 4u)
            __builtin_trap(); // the pixels do not match the size answered
    }
    // Closed only after the read, since the path leads through this descriptor.
    close(descriptor);
}

void ReadPropertyList(const std::string& text)
{
    ios::Value value;
    std::string error;
    if (!ios::ReadPropertyList(text, &value, &error))
        return;
    ios::Value again;
    if (!ios::ReadPropertyList(ios::WritePropertyList(value), &again, &error))
        __builtin_trap(); // what was read cannot be written back readably
}

void ParseLaunchArguments(const std::string& text)
{
    std::vector<std::string> pieces = {"player"};
    for (std::string& word : fuzzwords::Words(text))
        pieces.push_back(std::move(word));
    // The pointers are taken once the list of pieces is complete: a growing vector moves its
    // strings, and a short string's characters move with it.
    std::vector<const char*> argv;
    for (const std::string& piece : pieces)
        argv.push_back(piece.c_str());
    // Ends the array as main's argv ends; it is not part of the count passed below.
    argv.push_back(nullptr);
    ios::PlayerLaunchArguments arguments;
    std::string error;
    ios::ParsePlayerLaunchArguments(int(pieces.size()), argv.data(), &arguments, &error);
}
} // namespace

int PlatformFuzzOne(const uint8_t* data, size_t size)
{
    // Without a selector there is no data[0], and size - 1 would wrap round.
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The higher bit wins: a selector of 0x0C has bits 2 and 3 set and is read as a vendor
    // identifier file.
    if ((data[0] & 8) != 0)
    {
        // A vendor identifier file: what it gives is an identifier or
        // nothing, and a file as the device writes it is no damage.
        const ios::StoredVendorIdentifier read = ios::ReadStoredVendorIdentifier(text);
        if (!read.identifier.empty() && read.identifier.size() != 36)
            __builtin_trap(); // no identifier's length
        if (read.found.empty() && (read.identifier.empty() || text.compare(0, 36, read.identifier) != 0))
            __builtin_trap(); // no damage named, yet not the file's own identifier
        return 0;
    }
    if ((data[0] & 4) != 0)
    {
        ios::InputScript script;
        std::string error;
        if (ios::ParseInputScript(text, &script, &error))
        {
            const std::vector<ios::InputScriptEntry>& entries = script.entries;
            // Equal times are in order, so 1, 1, 2 passes and 2, 1 traps. The key index is looked
            // at only for key entries.
            for (size_t i = 0; i < entries.size(); ++i)
                if ((i > 0 && entries[i].time < entries[i - 1].time) || entries[i].finger >= ios::kInputScriptFingers ||
                    (entries[i].action == ios::InputScriptEntry::kKey && entries[i].key >= script.keyNames.size()))
                    __builtin_trap(); // an accepted script out of order or out of range
        }
        return 0;
    }
    switch (data[0] & 3)
    {
    case 0:
        ReadPNG(data + 1, size - 1);
        break;
    case 1:
        ReadPropertyList(text);
        break;
    case 2:
    {
        ios::DeviceProfile profile;
        std::string error;
        ios::DeviceProfile::Parse(text, "/base", &profile, &error);
        break;
    }
    default:
        ParseLaunchArguments(text);
        break;
    }
    return 0;
}
