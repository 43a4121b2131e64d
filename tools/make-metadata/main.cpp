// make-metadata <output file>: writes the managed metadata file (signature,
// version, hash of the class registry, image names, string literals) of the
// classes compiled into this program. The player refuses a file whose hash
// does not match its own registry, so the file must come from a program that
// links the same managed classes as the player.
#include "platform/runtime/Mrt.h"
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    if (!mrt::WriteMetadataFile(argv[1]))
    {
        std::fprintf(stderr, "make-metadata: could not write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s (registry hash %016llx)\n", argv[1], static_cast<unsigned long long>(mrt::RegistryHash()));
    return 0;
}
