// The device layer's file helpers that every store uses: the one rule for a
// plain file name and the one atomic write (whole copy, previous version,
// failures that leave the target untouched and no copy behind).
#include "platform/ios/FileManager.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string Get(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PlainFileName, OneRuleForEveryStore)
{
    // Names the stores keep: saves, hidden copies, service files, non-ASCII.
    for (const std::string name : {"a.sav", ".a.sav.part12", "values", "sessioninfo", "\xc3\xa9t\xc3\xa9.sav", "a b"})
        EXPECT_TRUE(ios::IsPlainFileName(name)) << name;
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a..b"), std::string("..a"),
                                   std::string("../x"), std::string("a/b"), std::string("/a"), std::string("a\\b"),
                                   std::string("a\nb"), std::string("a\0b", 3), std::string("a\x7f")})
        EXPECT_FALSE(ios::IsPlainFileName(name)) << name;
}

std::string g_FaultSaw;
bool InjectFault(const std::string& temporary, std::string* error)
{
    g_FaultSaw = Get(temporary);
    *error = "injected fault";
    return true;
}

TEST(AtomicWrite, ReplacesWholeKeepsThePreviousAndFailsWithoutATrace)
{
    TempFolder folder;
    const std::string path = folder / "store.json";
    std::string error;
    ASSERT_TRUE(ios::WriteFileAtomically(path, "first", &error)) << error;
    ios::AtomicWriteOptions keep;
    keep.previousPath = folder / "store.json.previous";
    std::string seen;
    keep.beforeRename = [&](const std::string& temporary, std::string*)
    {
        seen = fs::path(temporary).filename().string();
        return true;
    };
    ASSERT_TRUE(ios::WriteFileAtomically(path, "second", 6, keep, &error)) << error;
    EXPECT_EQ(Get(path), "second");
    EXPECT_EQ(Get(keep.previousPath), "first");
    EXPECT_EQ(seen, ios::TemporaryFileName("store.json"));
    long writer = 0;
    ASSERT_TRUE(ios::IsTemporaryFileName(seen, &writer));
    EXPECT_EQ(writer, long(getpid()));

    struct Failure
    {
        const char* name;
        std::function<void(ios::AtomicWriteOptions&, ios::FileContentsWriter&)> arrange;
    };
    const std::vector<Failure> failures = {
        {"the writer fails", [](ios::AtomicWriteOptions&, ios::FileContentsWriter& writer)
         { writer = [](int, const std::string&, std::string* e) { *e = "no bytes"; return false; }; }},
        {"the step before the rename fails", [](ios::AtomicWriteOptions& o, ios::FileContentsWriter&)
         { o.beforeRename = [](const std::string&, std::string* e) { *e = "no time"; return false; }; }},
        {"the test fault", [](ios::AtomicWriteOptions&, ios::FileContentsWriter&)
         { ios::SetAtomicWriteFaultForTests(&InjectFault); }},
    };
    for (const Failure& f : failures)
    {
        ios::AtomicWriteOptions options;
        options.previousPath = keep.previousPath;
        ios::FileContentsWriter writer = [](int fd, const std::string&, std::string*)
        { return ::write(fd, "third", 5) == 5; };
        f.arrange(options, writer);
        error.clear();
        EXPECT_FALSE(ios::WriteFileAtomically(path, writer, options, &error)) << f.name;
        ios::SetAtomicWriteFaultForTests(nullptr);
        EXPECT_FALSE(error.empty()) << f.name;
        EXPECT_EQ(Get(path), "second") << f.name;
        EXPECT_EQ(Get(keep.previousPath), "first") << f.name;
        EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"store.json", "store.json.previous"})) << f.name;
    }
    EXPECT_EQ(g_FaultSaw, "third") << "the fault sees the whole synced copy";

    // A folder that does not exist: a clear error, nothing made.
    EXPECT_FALSE(ios::WriteFileAtomically(folder / "missing/store.json", "x", &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}
} // namespace
