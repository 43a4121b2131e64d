#include "DeviceFilesFuzzEntry.h"
#include "platform/runtime/Mrt.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::string BigEndian(uint32_t value)
{
    return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A profile, a notification payload, a serialized file's header and the
// managed metadata as they are written, with damaged copies (bytes changed,
// cuts): every reader answers without fault.
TEST(DeviceFilesFuzzRegression, WrittenAndDamagedInputsRunClean)
{
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs,
                            std::string("\x30\x82\x01\x00signed", 10) +
                                "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ProvisionedDevices</key>"
                                "<array><string>00aa</string></array><key>Entitlements</key><dict>"
                                "<key>get-task-allow</key><true/></dict></dict></plist>\x01\x02",
                            0, 9, 0, '\x01', std::string(1, '\0'));
    AppendWithDamagedCopies(inputs,
                            "<plist version=\"1.0\"><dict><key>aps</key><dict><key>alert</key><dict><key>body</key>"
                            "<string>New slope</string></dict><key>badge</key><real>1e300</real><key>sound</key>"
                            "<string>chime</string></dict><key>route</key><string>shop</string></dict></plist>",
                            0, 9, 0, '\x01', std::string(1, '\1'));
    // A header of the newest format: metadata size, file size, version, data
    // offset, byte order; the tables that follow are cut.
    const std::string header = BigEndian(64) + BigEndian(160) + BigEndian(15) + BigEndian(96) + std::string(4, '\0') +
                               std::string(140, '\x20');
    AppendWithDamagedCopies(inputs, header, 0, 2, 0, '\x80', std::string(1, '\2'));
    TempFolder folder;
    const std::string metadataPath = folder.Path() + "/global-metadata.dat";
    ASSERT_TRUE(mrt::WriteMetadataFile(metadataPath.c_str()));
    std::ifstream in(metadataPath, std::ios::binary);
    const std::string metadata((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AppendWithDamagedCopies(inputs, metadata, 0, 5, 8, '\x01', std::string(1, '\3'));
    // A crash report's first bytes, as the handler writes them.
    AppendWithDamagedCopies(inputs, std::string("\x22\x06\x08\x0b\x10\x01\x18\x00\x28\x90\x4e\x32\x02\x81\x01", 15),
                            0, 1, 0, '\x01', std::string(1, '\4'));
    WriteFuzzSeeds("device", inputs);
    // Not a seed (it would raise the fuzzer's input length to a megabyte): a
    // pending report past the bound is refused and removed.
    inputs.push_back(std::string(1, '\4') + std::string(1024 * 1024 + 1, 'x'));
    for (const std::string& input : inputs)
        EXPECT_EQ(DeviceFilesFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
} // namespace
