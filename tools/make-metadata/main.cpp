// make-metadata <output file>: writes the managed metadata file (signature,
// version, hash of the class registry, image names, string literals) of the
// classes compiled into this program. The player refuses a file whose hash
// does not match its own registry, so the file must come from a program that
// links the same managed classes as the player.
#include "platform/ios/LaunchArguments.h"
#include "platform/runtime/Mrt.h"
#include <cstdio>

int main(int argc, char** argv)
{
    std::vector<std::string> operands;
    const int usage = ios::ParseOperands(argc, argv, 1, 1, "<output file>\n"
        "Writes the managed metadata file of the classes compiled into this program.\n", &operands);
    if (usage >= 0)
        return usage;
    const char* path = operands[0].c_str();
    if (!mrt::WriteMetadataFile(path))
    {
        std::fprintf(stderr, "make-metadata: could not write %s\n", path);
        return 1;
    }
    std::printf("wrote %s (registry hash %016llx)\n", path, static_cast<unsigned long long>(mrt::RegistryHash()));
    return 0;
}
