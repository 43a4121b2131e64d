// The player program on damaged data: each run plays the default data that
// make-data wrote into a fresh folder, with one damage made by hand, and ends
// in a clear line or a run that plays on; and how scripts/damage.sh tells the
// outcomes of its runs apart.
#include "PlayerRun.h"
#include "StoredSave.h"
#include "game/ManagedList.h"
#include "game/services/SaveData.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace damageddata
{
namespace fs = std::filesystem;

using playertest::Count;

// The player fixture's default data, damaged by each test.
class DamagedData : public PlayerProgram
{
protected:
    // The scripted run of the default input, as scripts/damage.sh plays it;
    // on the small screen, as nothing here reads a pixel.
    ProgramRun PlayScriptedRun(int frames)
    {
        DrawNoPixels();
        return RunPlayer(SmallScreen() + " --virtual-time --seed 1 --input-script " +
                         ShellQuote(QUARN_DEFAULT_INPUT_SCRIPT) + " --frames " + std::to_string(frames));
    }

    // The last line of a run's output.
    static std::string LastLine(const std::string& output)
    {
        std::string text = output;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t start = text.rfind('\n');
        return start == std::string::npos ? text : text.substr(start + 1);
    }

    static std::string ReadBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The offset of the only place where the bytes hold the pattern ('?'
    // matches any byte); npos when there is none or more than one.
    static size_t FindOnly(const std::string& bytes, const std::string& pattern)
    {
        size_t found = std::string::npos;
        for (size_t at = 0; at + pattern.size() <= bytes.size(); ++at)
        {
            bool match = true;
            for (size_t i = 0; i < pattern.size() && match; ++i)
                match = pattern[i] == '?' || bytes[at + i] == pattern[i];
            if (!match)
                continue;
            if (found != std::string::npos)
                return std::string::npos;
            found = at;
        }
        return found;
    }
};

// The damage that crashed the player in the game audio's music start: the
// level's reference to the music-player template no longer leads to an
// object (here its path ID changed, as the damage campaign's bytes did), so
// the template loads as null. The audio manager says so once, plays without
// music, and the run goes on to the title and into the run; the reference
// is named as damaged data, so the run ends with status 3.
TEST_F(DamagedData, ALevelWhoseMusicPlayerTemplateIsLostPlaysOnWithoutMusic)
{
    std::string level = ReadBytes(m_Data / "level0");
    // The audio manager's fields: the jingle fade-out time (0.5), the
    // template's reference (file 1, a path ID), the sync window (1000) and
    // offset (1900) in samples.
    const std::string fields = std::string("\x00\x00\x00\x3f\x01\x00\x00\x00", 8) + std::string(8, '?') +
                               std::string("\xe8\x03\x00\x00\x6c\x07\x00\x00", 8);
    const size_t at = FindOnly(level, fields);
    ASSERT_NE(at, std::string::npos) << "the audio manager's fields are not where they were";
    level[at + 8] = char(level[at + 8] ^ 0x5a);
    level[at + 9] = char(level[at + 9] ^ 0x3c);
    WriteBytes(m_Data / "level0", level);

    const ProgramRun run = PlayScriptedRun(900);
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_EQ(LastLine(run.output).rfind("quarn-player: the run's data is damaged: the file 'level0' has a reference in "
                                         "object ",
                                         0),
              0u)
        << run.output;
    EXPECT_NE(LastLine(run.output).find(", field MusicPlayerPrefab, to object "), std::string::npos) << run.output;
    EXPECT_EQ(Count(run.output, "Game audio: the music player template is missing; the music stays off"), 1u)
        << run.output;
    for (const char* reached : {"Report: state Title", "Report: state Playing"})
        EXPECT_NE(run.output.find(reached), std::string::npos) << reached << "\n" << run.output;
    EXPECT_EQ(run.output.find("NullReferenceException"), std::string::npos) << run.output;
}

// A file of the data that refers to a file which is not there (a level read
// whole, the main data read object by object) loads with its references into
// it null; the first reference read into it names the file with the object
// and field that lack it, once, before the errors that follow. The run plays
// on to its frame limit and then ends with status 3 and a last line that
// names them, so that a script running the player learns of it.
TEST_F(DamagedData, AFileThatRefersToAMissingFileNamesItWithTheFirstObjectThatLacksIt)
{
    for (const char* name : {"level0", "mainData"})
    {
        SCOPED_TRACE(name);
        const std::string whole = ReadBytes(m_Data / name);
        std::string bytes = whole;
        const size_t at = FindOnly(bytes, std::string("sharedassets1.assets\0", 21));
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, 20, "sharedassets7.assets");
        WriteBytes(m_Data / name, bytes);

        const ProgramRun run = PlayScriptedRun(600);
        WriteBytes(m_Data / name, whole);
        EXPECT_EQ(run.status, 3) << run.output;
        const std::string begins = std::string("The file '") + name + "' has a reference in object ";
        const std::string ends = " in the missing file 'sharedassets7.assets': it reads as null, as every reference into "
                                 "that file does";
        EXPECT_EQ(Count(run.output, ends), 2u) << "said once, and in the last line\n" << run.output;
        const size_t named = run.output.find(ends);
        ASSERT_NE(named, std::string::npos) << run.output;
        const size_t line = run.output.rfind('\n', named) + 1;
        EXPECT_EQ(run.output.compare(line, begins.size(), begins), 0) << run.output.substr(line, named - line);
        EXPECT_NE(run.output.substr(line, named - line).find(", field "), std::string::npos) << "with its field";
        EXPECT_LT(named, run.output.find("Exception")) << "the missing file is named before what follows from it";
        EXPECT_EQ(run.output.find("refers to the missing file"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << "it played on to the limit";
        const std::string last = LastLine(run.output);
        EXPECT_EQ(last.rfind(std::string("quarn-player: the run's data is damaged: the file '") + name +
                                 "' has a reference in object ",
                             0),
                  0u)
            << run.output;
        EXPECT_NE(last.find(ends), std::string::npos) << run.output;
    }
}

// Damaged objects of a scene (a game object's name that claims 2^31 - 1
// bytes) are reported as a corrupted file and the game stays in its boot
// scene; the run plays on to its frame limit and ends with status 3 and a
// last line that names the file, the object and its field, as every damage
// of a file is named. The same run undamaged ends with status 0.
TEST_F(DamagedData, ARunOnACorruptedLevelEndsWithStatusThreeAndNamesTheFile)
{
    std::string level = ReadBytes(m_Data / "level0");
    const size_t at = FindOnly(level, std::string("\x0b\x00\x00\x00Main Camera", 15));
    ASSERT_NE(at, std::string::npos) << "the main camera's name is not where it was";
    level.replace(at, 4, std::string("\xff\xff\xff\x7f", 4));
    WriteBytes(m_Data / "level0", level);

    const ProgramRun run = PlayScriptedRun(300);
    EXPECT_EQ(run.status, 3) << run.output;
    const std::string file = (m_Data / "level0").string();
    EXPECT_NE(run.output.find("The file '" + file + "' is corrupted!"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << "it played on to the limit";
    const std::string last = LastLine(run.output);
    EXPECT_EQ(last.rfind("quarn-player: the run's data is damaged: the file 'level0' has object ", 0), 0u) << run.output;
    EXPECT_NE(last.find(" (GameObject) that reads past its data, at field m_Name (a length of 2147483647)"),
              std::string::npos)
        << run.output;
    // scripts/damage.sh counts it among the runs the player refused, with that line.
    const fs::path log = m_Root / "damaged.log";
    std::ofstream(log) << run.output;
    const ProgramRun outcome = RunProgram(std::string(QUARN_DAMAGE_OUTCOME_SCRIPT) + " " +
                                          std::to_string(run.status) + " " + ShellQuote(log) + " 60");
    EXPECT_EQ(outcome.output.rfind("refused|status 3: ", 0), 0u) << outcome.output;

    WriteBytes(m_Data / "level0", ReadBytes(m_Data / "level0").replace(at, 4, std::string("\x0b\x00\x00\x00", 4)));
    const ProgramRun whole = PlayScriptedRun(300);
    EXPECT_EQ(whole.status, 0) << whole.output;
    EXPECT_EQ(whole.output.find("the run's data is damaged"), std::string::npos) << whole.output;
}

// A level that refers to a file outside the Data folder (here one step up,
// beside it: a copy of the shared assets it names) never reads it: the load
// names the file and says that its references into it are null.
TEST_F(DamagedData, ALevelThatRefersToAFileOutsideTheDataFolderDropsItWithALine)
{
    std::string level = ReadBytes(m_Data / "level0");
    const size_t at = FindOnly(level, std::string("sharedassets1.assets\0", 21));
    ASSERT_NE(at, std::string::npos);
    level.replace(at, 20, "../sharedassets1.ass");
    WriteBytes(m_Data / "level0", level);
    fs::copy_file(m_Data / "sharedassets1.assets", m_Data.parent_path() / "sharedassets1.ass");

    const ProgramRun run = PlayScriptedRun(300);
    const std::string line = "The file 'level0' refers to the file '../sharedassets1.ass' outside the Data folder: it is not "
                             "read, and its references into it are null";
    EXPECT_EQ(Count(run.output, line), 1u) << run.output;
    EXPECT_EQ(run.output.find("refers to the missing file"), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_EQ(LastLine(run.output), "quarn-player: the run's data is damaged: the file 'level0' refers to the file "
                                    "'../sharedassets1.ass' outside the Data folder")
        << run.output;
}

// The objects of a serialized file as the dump lists them: each path's
// class, the file offset and size of its data, its name, and the path IDs
// of its own reference fields (by field name).
struct DumpedObject
{
    int classID = 0;
    size_t start = 0;
    size_t size = 0;
    std::string name;
    std::map<std::string, int64_t> references;
};

static std::map<int64_t, DumpedObject> DumpObjects(const fs::path& file)
{
    std::map<int64_t, DumpedObject> objects;
    const ProgramRun dump = RunProgram(ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM) + " " + ShellQuote(file.string()));
    std::istringstream lines(dump.output);
    std::string line;
    DumpedObject* object = nullptr;
    std::string reference;
    while (std::getline(lines, line))
    {
        long long path = 0;
        int classID = 0;
        unsigned long long start = 0;
        unsigned long long size = 0;
        const size_t at = line.find(", start ");
        if (std::sscanf(line.c_str(), "  path %lld: class %d", &path, &classID) == 2 && at != std::string::npos &&
            std::sscanf(line.c_str() + at, ", start %llu, size %llu", &start, &size) == 2)
        {
            object = &objects[path];
            object->classID = classID;
            object->start = size_t(start);
            object->size = size_t(size);
            continue;
        }
        if (object == nullptr)
            continue;
        // A field of the object's own (four spaces in), or one of its parts.
        if (line.rfind("    m_Name (string) = \"", 0) == 0)
            object->name = line.substr(23, line.size() - 24);
        else if (line.size() > 4 && line.rfind("    ", 0) == 0 && line[4] != ' ')
            reference = line.substr(4, line.find(' ', 4) - 4);
        long long pathID = 0;
        if (std::sscanf(line.c_str(), "      m_PathID (SInt64) = %lld", &pathID) == 1)
            object->references[reference] = pathID;
    }
    return objects;
}

// The path of the only object of the class with the name; 0 when none or several.
static int64_t FindNamed(const std::map<int64_t, DumpedObject>& objects, int classID, const std::string& name)
{
    int64_t found = 0;
    for (const auto& [path, object] : objects)
        if (object.classID == classID && object.name == name)
        {
            if (found != 0)
                return 0;
            found = path;
        }
    return found;
}

// Stored values the engine cannot use, each found through the dump's listing
// of the fields and set as the damage campaign set them, all in one run: the
// coin sound's load type, the snow surface texture's format, the quad mesh's
// topology, a transform's position (NaN) and scale (0), the main camera's
// far plane (its near plane), and fields of the level's scripts: a float that
// is no number, a distance beyond any scene, a count that sizes an array and
// a rank past the ranks. Each is named once with the file, the object
// and the field, reads as a value the engine can use, and the run plays on
// to its limit and ends with status 3, its last line naming the first.
TEST_F(DamagedData, StoredValuesTheEngineCannotUseAreNamedAndTheRunEndsWithStatusThree)
{
    // The offset of a stored string's end (its length, its bytes, aligned).
    auto afterName = [](const DumpedObject& object) {
        return object.start + 4 + (object.name.size() + 3) / 4 * 4;
    };
    auto componentOf = [](const std::map<int64_t, DumpedObject>& objects, int classID, int64_t gameObject) {
        for (const auto& [path, object] : objects)
            if (object.classID == classID && object.references.count("m_GameObject") != 0 &&
                object.references.at("m_GameObject") == gameObject)
                return path;
        return int64_t(0);
    };
    auto u32 = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    auto f32 = [](float value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    struct Case
    {
        const char* file;
        int classID;
        std::string name;    // of the object, or of the game object whose component it is
        bool component;      // a component of the game object of the name, not the object itself
        size_t offset;       // of the field, from the end of the name (or from the component's start)
        std::string stored;  // the damaged bytes
        std::string named;   // what the line says after the object's path ID
    };
    const std::vector<Case> cases = {
        {"sharedassets1.assets", 83, "coin", false, 0, u32(99),
         ", field m_LoadType, the value 99, which is none of its values 0 to 2: it reads as 0"},
        // Width, height and image size come first.
        {"sharedassets1.assets", 28, "snow surface", false, 12, u32(9999),
         ", field image data, m_TextureFormat 9999, which is no format: the texture 'snow surface' stays empty"},
        // The sub-mesh count, then the first one's first byte and index count.
        {"quarn default resources", 43, "Quad.fbx", false, 12, u32(99),
         ", field topology, the value 99, which is none of its values -1 to 5: it reads as 0"},
        // The transform's game object reference (12 bytes) and rotation (16).
        {"level0", 4, "Slope", true, 12 + 16, f32(std::numeric_limits<float>::quiet_NaN()),
         ", field m_LocalPosition, the value (nan, "},
        {"level0", 4, "Main Camera", true, 12 + 16 + 12, f32(0.0f),
         ", field m_LocalScale, the value (0, "},
        // The game object reference, the enabled flag (aligned), the clear
        // flags, the background colour and the viewport: then near, far.
        {"level0", 20, "Main Camera", true, 12 + 4 + 4 + 16 + 16 + 4, std::string(),
         ", field far clip plane, the value "},
    };
    std::vector<std::string> lines;
    std::map<std::string, std::string> files;
    std::map<std::string, std::map<int64_t, DumpedObject>> listings;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named);
        if (files.count(c.file) == 0)
        {
            files[c.file] = ReadBytes(m_Data / c.file);
            listings[c.file] = DumpObjects(m_Data / c.file);
        }
        const std::map<int64_t, DumpedObject>& objects = listings[c.file];
        std::string& bytes = files[c.file];
        int64_t path = 0;
        size_t at = 0;
        if (!c.component)
        {
            // Every object of the name (the snow surface has two textures).
            for (const auto& [candidate, object] : objects)
                if (object.classID == c.classID && object.name == c.name && candidate != path)
                {
                    if (path != 0)
                    {
                        const size_t also = afterName(object) + c.offset;
                        bytes.replace(also, 4, c.stored);
                        if (c.classID != 28)
                            lines.push_back("The file '" + std::string(c.file) + "' has in object " +
                                            std::to_string(candidate) + c.named);
                        continue;
                    }
                    path = candidate;
                }
            ASSERT_NE(path, 0) << c.name << " is not in " << c.file;
            at = afterName(objects.at(path)) + c.offset;
        }
        else
        {
            const int64_t owner = FindNamed(objects, 1, c.name);
            ASSERT_NE(owner, 0) << c.name << " is not in " << c.file;
            path = componentOf(objects, c.classID, owner);
            ASSERT_NE(path, 0) << "no component of class " << c.classID << " on " << c.name;
            at = objects.at(path).start + c.offset;
        }
        ASSERT_LE(at + 4, objects.at(path).start + objects.at(path).size);
        // The far plane takes the near plane's value.
        const std::string stored = c.stored.empty() ? bytes.substr(at - 4, 4) : c.stored;
        bytes.replace(at, 4, stored);
        // A texture's own line names it (below); the fault is noted.
        // The default resources are named by their path in the player.
        const std::string named = c.file == std::string("quarn default resources") ? "Library/quarn default resources"
                                                                                    : c.file;
        if (c.classID != 28)
            lines.push_back("The file '" + named + "' has in object " + std::to_string(path) + c.named);
    }
    // Fields of the level's scripts, found by name in the dump's listing of
    // the numbers (each name is one field of level0): a float that is no
    // number (any script's, read as 0), a distance beyond any scene, a count
    // of contact records of none and a rank past the level's two ranks.
    struct FieldCase
    {
        const char* field;
        std::string stored;
        std::string named;
    };
    const FieldCase fieldCases[] = {
        {"Lead", f32(std::numeric_limits<float>::quiet_NaN()),
         ", field Lead, the value nan, which the maths it feeds cannot use: it reads as its default"},
        {"HoverHeight", f32(3e38f),
         ", field HoverHeight, the value 3e+38, past any number a script is written for (1e+06): it reads as its default"},
        {"MaxContacts", u32(0), ", field MaxContacts, the value 0, which is none of its values 1 to 256: it reads as 4"},
        {"Rank", u32(16777216),
         ", field Rank, the value 16777216, past any number a script is written for (1e+06): it reads as its default"},
    };
    {
        const ProgramRun listing = RunProgram(ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM) + " --fields " +
                                              ShellQuote((m_Data / "level0").string()));
        if (files.count("level0") == 0)
            files["level0"] = ReadBytes(m_Data / "level0");
        for (const FieldCase& c : fieldCases)
        {
            SCOPED_TRACE(c.field);
            std::istringstream rows(listing.output);
            std::string row;
            int found = 0;
            while (std::getline(rows, row))
            {
                std::vector<std::string> columns;
                std::istringstream cells(row);
                for (std::string cell; std::getline(cells, cell, '\t');)
                    columns.push_back(cell);
                if (columns.size() < 8 || columns[6] != c.field)
                    continue;
                ++found;
                files["level0"].replace(size_t(std::stoull(columns[0])), 4, c.stored);
                lines.push_back("The file 'level0' has in object " + columns[4] + c.named);
            }
            ASSERT_EQ(found, 1) << listing.output.substr(0, 2000);
        }
    }
    for (const auto& [file, bytes] : files)
        WriteBytes(m_Data / file, bytes);

    const ProgramRun run = PlayScriptedRun(600);
    EXPECT_EQ(run.status, 3) << run.output;
    for (const std::string& line : lines)
        EXPECT_EQ(Count(run.output, line), 1u) << line << "\n" << run.output;
    EXPECT_EQ(Count(run.output, "Texture 'snow surface' has invalid image data (size 4 x 4, format 9999, "), 1u)
        << run.output;
    EXPECT_EQ(Count(run.output, "Texture 'snow surface' has invalid image data ("), 2u) << run.output;
    EXPECT_NE(run.output.find(" (11 reports in all)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << "it played on to the limit";
    EXPECT_EQ(LastLine(run.output).rfind("quarn-player: the run's data is damaged: the file '", 0), 0u) << run.output;
    EXPECT_NE(LastLine(run.output).find(" reports in all)"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
}

namespace
{
// The stored count at a place of a file's bytes (a game object's components
// lead its data).
int32_t StoredCount(const std::string& bytes, size_t at)
{
    int32_t count = 0;
    if (at + 4 <= bytes.size())
        std::memcpy(&count, bytes.data() + at, 4);
    return count;
}
}

// Damaged references, each found through the dump's listing of the fields
// (not by offset, so it follows the content) and changed as one byte of the
// damage campaign changed it: a script component's script reference that
// names a game object, a component reference whose file ID is past the
// file's externals, and one to an object the file does not hold. Each reads
// as null with one line that names the file, the object and the field; the
// run plays on without a freed object in the registry and ends with status 3
// and a last line that names the file.
TEST_F(DamagedData, AReferenceThatTheFileCannotSatisfyReadsAsNullAndIsNamed)
{
    struct Case
    {
        const char* what;
        const char* file;
        std::function<bool(const std::map<int64_t, DumpedObject>&, const std::string& bytes, size_t& at, int32_t& fileID,
                           int64_t& pathID, std::string& named)>
            damage;
    };
    const std::vector<Case> cases = {
        {"a script reference to a game object", "level0",
         [](const std::map<int64_t, DumpedObject>& objects, const std::string&, size_t& at, int32_t& fileID, int64_t& pathID,
            std::string& named) {
             // The title panel's menu panel behaviour: its game object (12
             // bytes) and enabled flag (4, aligned), then its script.
             const int64_t panel = FindNamed(objects, 1, "Title Panel");
             const int64_t script = FindNamed(objects, 115, "MenuPanel");
             pathID = FindNamed(objects, 1, "Title Object Panel");
             for (const auto& [path, object] : objects)
                 if (object.classID == 114 && object.references.count("m_GameObject") != 0 &&
                     object.references.at("m_GameObject") == panel && object.references.count("m_Script") != 0 &&
                     object.references.at("m_Script") == script && panel != 0 && script != 0)
                 {
                     at = object.start + 16;
                     named = "has a reference in object " + std::to_string(path) + ", field m_Script, to object " +
                             std::to_string(pathID) + " (GameObject), not a MonoScript: it reads as null";
                 }
             fileID = 0;
             return pathID != 0;
         }},
        {"a component reference past the externals", "level0",
         [](const std::map<int64_t, DumpedObject>& objects, const std::string& bytes, size_t& at, int32_t& fileID, int64_t& pathID,
            std::string& named) {
             // A game object's components: the count (4), then the first's
             // class (4) and reference.
             const int64_t slope = FindNamed(objects, 1, "Slope");
             if (slope == 0)
                 return false;
             at = objects.at(slope).start + 8;
             fileID = 9;
             pathID = -1;
             named = "has a reference in object " + std::to_string(slope) +
                     ", field m_Component.Array[0].second (read after m_Component.Array = " +
                     std::to_string(StoredCount(bytes, objects.at(slope).start)) +
                     "), to the file ID 9, past its 3 external files: it reads as null";
             return true;
         }},
        {"a component reference to a missing object", "mainData",
         [](const std::map<int64_t, DumpedObject>& objects, const std::string& bytes, size_t& at, int32_t& fileID, int64_t& pathID,
            std::string& named) {
             const int64_t mover = FindNamed(objects, 1, "Intro Mover");
             if (mover == 0)
                 return false;
             at = objects.at(mover).start + 8;
             fileID = 0;
             pathID = 248;
             named = "has a reference in object " + std::to_string(mover) +
                     ", field m_Component.Array[0].second (read after m_Component.Array = " +
                     std::to_string(StoredCount(bytes, objects.at(mover).start)) +
                     "), to object 248, which is not there: it reads as null";
             return objects.count(pathID) == 0;
         }},
        {"a script field's reference to a missing object", "mainData",
         [](const std::map<int64_t, DumpedObject>& objects, const std::string& bytes, size_t& at, int32_t& fileID, int64_t& pathID,
            std::string& named) {
             // The intro's behaviour that moves the intro mover: its Mover
             // field's reference, the only one to that transform in it.
             const int64_t mover = FindNamed(objects, 1, "Intro Mover");
             for (const auto& [path, object] : objects)
                 if (object.classID == 114 && object.references.count("Mover") != 0 && mover != 0)
                 {
                     named = "has a reference in object " + std::to_string(path) +
                             ", field Mover, to object 249, which is not there: it reads as null";
                     // The reference's bytes: file ID 0 and the path ID.
                     std::string stored(12, '\0');
                     const int64_t target = object.references.at("Mover");
                     std::memcpy(&stored[4], &target, 8);
                     const size_t in = bytes.find(stored, object.start);
                     if (in != std::string::npos && in + 12 <= object.start + object.size &&
                         bytes.find(stored, in + 1) >= object.start + object.size)
                         at = in;
                 }
             fileID = 0;
             pathID = 249;
             return at != std::string::npos && objects.count(249) == 0;
         }},
        {"a script field's reference into another file that does not hold the object", "level0",
         [](const std::map<int64_t, DumpedObject>& objects, const std::string& bytes, size_t& at, int32_t& fileID, int64_t& pathID,
            std::string& named) {
             // The slope's first template, made to name the same object in
             // the level's second external file, which is not open yet when
             // the level is read: it is checked when that file opens.
             for (const auto& [path, object] : objects)
                 if (object.classID == 114 && object.references.count("InitialTemplate") != 0)
                 {
                     const int64_t target = object.references.at("InitialTemplate");
                     named = "has a reference in object " + std::to_string(path) + ", field InitialTemplate, to object " +
                             std::to_string(target) + " in 'sharedassets0.assets', which is not there: it reads as null";
                     std::string stored(12, '\0');
                     std::memcpy(&stored[4], &target, 8);
                     const size_t in = bytes.find(stored, object.start);
                     if (in != std::string::npos && in + 12 <= object.start + object.size)
                         at = in;
                 }
             fileID = 2;
             pathID = -1;
             return at != std::string::npos;
         }},
    };
    const fs::path undamaged = m_Root / "undamaged";
    fs::create_directory(undamaged);
    for (const char* file : {"level0", "mainData"})
        fs::copy_file(m_Data / file, undamaged / file);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const char* file : {"level0", "mainData"})
            fs::copy_file(undamaged / file, m_Data / file, fs::copy_options::overwrite_existing);
        size_t at = std::string::npos;
        int32_t fileID = 0;
        int64_t pathID = 0;
        std::string named;
        const std::map<int64_t, DumpedObject> objects = DumpObjects(m_Data / c.file);
        std::string bytes = ReadBytes(m_Data / c.file);
        ASSERT_TRUE(c.damage(objects, bytes, at, fileID, pathID, named)) << "the objects are not where they were";
        ASSERT_NE(at, std::string::npos);
        ASSERT_LT(at + 12, bytes.size());
        int32_t storedFileID = -1;
        std::memcpy(&storedFileID, bytes.data() + at, 4);
        ASSERT_EQ(storedFileID, 0) << "the reference is not where the listing puts it";
        std::memcpy(&bytes[at], &fileID, 4);
        if (pathID >= 0)
            std::memcpy(&bytes[at + 4], &pathID, 8);
        WriteBytes(m_Data / c.file, bytes);

        const ProgramRun run = PlayScriptedRun(900);
        EXPECT_EQ(run.status, 3) << run.output;
        const std::string file = c.file;
        EXPECT_EQ(Count(run.output, "The file '" + file + "' " + named), 1u) << named << "\n" << run.output;
        EXPECT_EQ(LastLine(run.output), "quarn-player: the run's data is damaged: the file '" + file + "' " + named) << run.output;
    }
}

// A script's list of nested objects whose stored count was made one larger
// or one smaller (the rank manager's extra rewards, 1 -> 2 or 0): an element
// read past the true count, or the next list's elements read from the list's
// bytes, hold what follows, and a reference among them is the first sign of
// it. The line names that reference with its whole path and the counts read
// before it, the damaged one among them; status 3.
TEST_F(DamagedData, AListCountMadeLargerOrSmallerIsNamedWithTheReferenceReadPastIt)
{
    const ProgramRun listing =
        RunProgram(ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM) + " --fields " + ShellQuote((m_Data / "level0").string()));
    std::istringstream rows(listing.output);
    std::string object;
    size_t at = 0;
    for (std::string row; std::getline(rows, row);)
    {
        std::vector<std::string> columns;
        std::istringstream cells(row);
        for (std::string cell; std::getline(cells, cell, '\t');)
            columns.push_back(cell);
        if (columns.size() >= 8 && columns[6] == "ExtraRewards.Array" && columns[2] == "count" && columns[7] == "1")
        {
            ASSERT_TRUE(object.empty()) << "one rank manager";
            object = columns[4];
            at = size_t(std::stoull(columns[0]));
        }
    }
    ASSERT_FALSE(object.empty()) << listing.output.substr(0, 2000);
    const std::string undamaged = ReadBytes(m_Data / "level0");
    struct Case
    {
        int32_t count;
        const char* field;
        const char* countsBefore;
    };
    for (const Case& c : {Case{2, "ExtraRewards.Array[1].Prefab", "ExtraRewards.Array = 2), to the file ID "},
                          Case{0, "BonusRewards.Array[0].Prefab", "ExtraRewards.Array = 0, BonusRewards.Array = 2), to the file ID "}})
    {
        SCOPED_TRACE(c.count);
        std::string level = undamaged;
        std::memcpy(&level[at], &c.count, 4);
        WriteBytes(m_Data / "level0", level);

        const ProgramRun run = PlayScriptedRun(300);
        EXPECT_EQ(run.status, 3) << run.output;
        const std::string named =
            "he file 'level0' has a reference in object " + object + ", field " + c.field + " (read after ";
        EXPECT_EQ(Count(run.output, "T" + named), 1u) << run.output;
        EXPECT_EQ(LastLine(run.output).rfind("quarn-player: the run's data is damaged: t" + named, 0), 0u) << run.output;
        EXPECT_NE(LastLine(run.output).find(c.countsBefore), std::string::npos) << run.output;
    }
}

// The game object type's stored tree in level0 damaged so that the data
// does not follow it: its fields renamed (none matches a field the class
// reads) and its last field stored as 200 bytes, past each object's end. The
// read finds nothing out of range; the walk of the stored layout does, and
// the file is named once and noted as damaged: status 3, the last line
// naming it. The tree is found by its string buffer, which holds the type's
// own field names: the 24-byte nodes (version, level, flags, type and name
// offsets, byte size, index, meta flags) stand before it, their count and
// the buffer's size before them.
TEST_F(DamagedData, ALevelWhoseStoredLayoutTheDataDoesNotFollowIsNamed)
{
    std::string level = ReadBytes(m_Data / "level0");
    const size_t layer = FindOnly(level, std::string("\0m_Layer\0", 9));
    ASSERT_NE(layer, std::string::npos) << "the game object type's field names are not where they were";
    const size_t name = layer + 1;
    auto u32 = [&](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, level.data() + at, 4);
        return value;
    };
    size_t nodes = 0;
    size_t count = 0;
    for (size_t n = 2; n < 64 && nodes == 0; ++n)
        for (size_t back = 0; back < 1024 && back <= name && nodes == 0; ++back)
        {
            const size_t buffer = name - back;
            if (buffer < 24 * n + 8)
                break;
            const size_t header = buffer - 24 * n - 8;
            const uint32_t size = u32(header + 4);
            if (u32(header) != n || buffer + size <= name || size > 4096 || buffer + size > level.size() ||
                level[buffer + size - 1] != '\0' || level[buffer - 24 * n + 2] != '\0')
                continue;
            bool named = false;
            for (size_t i = 0; i < n; ++i)
                named = named || u32(buffer - 24 * n + 24 * i + 8) == back;
            if (named)
            {
                nodes = buffer - 24 * n;
                count = n;
            }
        }
    ASSERT_NE(nodes, 0u) << "no stored tree holds the name m_Layer";
    const uint32_t renamed = uint32_t(name - (nodes + 24 * count));
    level[name] = 'x';
    for (size_t i = 0; i < count; ++i)
        if (level[nodes + 24 * i + 2] == '\x01')
            std::memcpy(&level[nodes + 24 * i + 8], &renamed, 4);
    const int32_t stored = 200;
    std::memcpy(&level[nodes + 24 * (count - 1) + 12], &stored, 4);
    WriteBytes(m_Data / "level0", level);

    const ProgramRun run = PlayScriptedRun(300);
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_EQ(Count(run.output, ") whose data ends before its stored layout"), 1u) << run.output;
    EXPECT_NE(run.output.find("The file 'level0' has object "), std::string::npos) << run.output;
    // The first game object read finds none of its fields in the stored
    // layout, which is of its class's version: each is named, before the
    // walk finds the layout past its end; the objects of the type read
    // after that are not named one by one. Its line, and the last line.
    EXPECT_EQ(Count(run.output, ", field m_Component, no place in its stored layout, though that layout is of the "
                                "version (4) that holds the field"),
              2u)
        << run.output;
    EXPECT_EQ(LastLine(run.output).rfind("quarn-player: the run's data is damaged: the file 'level0' has in object ", 0), 0u)
        << run.output;
    EXPECT_NE(LastLine(run.output).find(", field m_Component, no place in its stored layout"), std::string::npos)
        << run.output;
}

// Something other than a file where a level should be is refused for what it
// is, not as missing, and nothing waits on it.
TEST_F(DamagedData, ALevelThatIsNoFileIsRefusedForWhatItIs)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path& level)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "a FIFO, not a file"},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "a directory, not a file"},
        {"a symbolic link loop",
         [](const fs::path& p) {
             fs::create_symlink(p.filename().string() + ".other", p);
             fs::create_symlink(p.filename(), p.string() + ".other");
         },
         "a loop of symbolic links"},
        {"a symbolic link to nothing", [](const fs::path& p) { fs::create_symlink("nowhere", p); },
         "a symbolic link to a file that does not exist"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path level = m_Data / "level0";
        std::error_code ignored;
        fs::remove_all(level, ignored);
        fs::remove(m_Data / "level0.other", ignored);
        c.make(level);
        const ProgramRun run =
            RunProgram("timeout 60 " + PlayerCommand(m_Root / "home", "--virtual-time --frames 600"));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("The Data folder " + m_Data.string() + " is damaged: level0: " + c.reason),
                  std::string::npos)
            << run.output;
    }
}

// The sound resource file that the shared assets' clips name for their data,
// replaced by what holds no such data: a FIFO (whose blocking open held the
// first sound for ever), a folder, a device, an empty or a cut file. Each is
// refused at start, before any scene runs, with the Data folder's line that
// names the file and what stands there.
TEST_F(DamagedData, ASoundResourceFileThatHoldsNoSoundIsRefusedAtStart)
{
    const fs::path resource = m_Data / "sharedassets1.resource";
    const std::string whole = ReadBytes(resource);
    ASSERT_GT(whole.size(), 1000u);
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "a FIFO, not a file"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "a directory, not a file"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "a device, not a file"},
        {"a link to /dev/urandom", [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); },
         "a device, not a file"},
        {"empty", [](const fs::path& p) { WriteBytes(p, ""); }, "too short for the sounds of "},
        {"cut", [&](const fs::path& p) { WriteBytes(p, whole.substr(0, whole.size() - 1)); },
         "too short for the sounds of "},
        // The sound whose range reaches past the file is named, with the
        // fields that give its range.
        {"cut, its last sound named", [&](const fs::path& p) { WriteBytes(p, whole.substr(0, whole.size() - 1)); },
         ", field m_Resource: its m_Offset and m_Size)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(resource, ignored);
        c.make(resource);
        const ProgramRun run =
            RunProgram("timeout 60 " + PlayerCommand(m_Root / "home", "--virtual-time --frames 600"));
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string line = "The Data folder " + m_Data.string() + " is damaged: sharedassets1.resource: ";
        EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
        const std::string shown = run.output.substr(run.output.find(line) + line.size());
        EXPECT_NE(shown.substr(0, shown.find('\n')).find(c.reason), std::string::npos) << run.output;
    }
    fs::remove_all(resource);
    WriteBytes(resource, whole);
}

// Another serialized file a level names that is no scene's shared assets
// (the first scene's external renamed in place to a name of the same
// length), with a FIFO under that name: refused at start for what stands
// there, naming the file that refers to it, before any scene loads.
TEST_F(DamagedData, AFileALevelNamesThatIsNoFileIsRefusedAtStart)
{
    const fs::path level = m_Data / "level0";
    std::string bytes = ReadBytes(level);
    const std::string named = std::string("sharedassets1.assets") + '\0';
    const size_t at = bytes.find(named);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(named, at + 1), std::string::npos) << "the name stands once, in the externals";
    bytes.replace(at, named.size(), std::string("sharedassets7.assets") + '\0');
    WriteBytes(level, bytes);
    ASSERT_EQ(mkfifo((m_Data / "sharedassets7.assets").c_str(), 0644), 0);
    const ProgramRun run = RunProgram("timeout 60 " + PlayerCommand(m_Root / "home", "--virtual-time --frames 600"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("The Data folder " + m_Data.string() +
                              " is damaged: sharedassets7.assets: a FIFO, not a file (level0 refers to it)"),
              std::string::npos)
        << run.output;
}

// What stands in place of the user defaults file or the vendor identifier
// file and is not a small regular file (a FIFO, which a blocking open would
// wait on for ever; a sparse file of 2 GB, which a whole read would take into
// memory) is named in one line, left as it is, and the player starts and
// plays with empty defaults and a new identifier. Defaults that are read and
// are no property list are set aside as damaged data.
TEST_F(DamagedData, ADefaultsOrIdentifierFileThatIsAFifoOrTooLargeIsNamedAndThePlayerPlays)
{
    DrawNoPixels();
    // The small screen with the player's bundle identifier, which names the
    // defaults file.
    const fs::path profile = m_Root / "bundle" / "identified.profile";
    std::ofstream(profile) << playertest::kSmallScreenProfile << "info.CFBundleIdentifier = com.quarn.player\n";
    const std::string defaults = "Library/Preferences/com.quarn.player.plist";
    const std::string identifier = "Library/.vendor-identifier";
    // The save copies of a device whose identifier is known in advance.
    const std::string id = "A27EFA78-CB83-4212-BD95-C0B8C29661A5";
    const std::string save = "Documents/" + id + ".sav";
    auto fifo = [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); };
    auto sparse = [](const fs::path& p) {
        std::ofstream(p) << "x";
        fs::resize_file(p, uintmax_t(2) << 30);
    };
    // Folders at both names of the save.
    auto folders = [](const fs::path& p) {
        fs::create_directories(p / "inside");
        fs::create_directories(p.string() + ".previous/inside");
    };
    struct Case
    {
        const char* name;
        std::string file;
        std::function<void(const fs::path&)> make;
        std::string line;  // after the file's path
        fs::file_type left;  // what the path holds after the run
        int status;
        std::string last;  // the run's last line, after "quarn-player: " (empty: none)
    };
    const std::vector<Case> cases = {
        {"the defaults a FIFO", defaults, fifo,
         " cannot be read (a FIFO, not a file); the defaults start empty and are not saved", fs::file_type::fifo, 1,
         "the session's progress was not saved in "},
        // The run's saves are named after an identifier the next launch does
        // not find: the file is damaged data, named last.
        {"the identifier a FIFO", identifier, fifo,
         " cannot be read (a FIFO, not a file); a new identifier is used for this run only", fs::file_type::fifo, 3, ""},
        // Defaults whose bytes cannot be read as such are damaged data: set
        // aside, and named last.
        {"the defaults a sparse file of 2 GB", defaults, sparse,
         " could not be read (too large: 2147483648 bytes, more than 16777216); moved to ", fs::file_type::regular, 3,
         ""},
        {"the defaults no property list", defaults,
         [](const fs::path& p) { std::ofstream(p) << "<?xml version=\"1.0\"?>\n<plist><dict><key>a</key><bogus/></dict></plist>\n"; },
         " could not be read (unknown element at offset ", fs::file_type::regular, 3, ""},
        // Folders at both names of the save are set aside like any refused
        // copy: the session saves in their place, and the damage is named last.
        {"folders at both names of the save", save, folders, ".previous: The file ", fs::file_type::regular, 3, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path home = m_Root / "home";
        std::error_code ignored;
        fs::remove_all(home, ignored);
        fs::create_directories(home / "Library/Preferences");
        fs::create_directories(home / "Documents");
        std::ofstream(home / identifier) << id;
        const fs::path path = home / c.file;
        if (c.file == identifier)
            fs::remove(path);
        c.make(path);
        const ProgramRun run =
            RunProgram("timeout 60 " + PlayerCommand(home, "--profile " + ShellQuote(profile) +
                                                               " --virtual-time --seed 1 --input-script " +
                                                               ShellQuote(QUARN_DEFAULT_INPUT_SCRIPT) + " --frames 900"));
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_EQ(Count(run.output, path.string() + c.line), 1u) << run.output;
        // Progress that could not be saved is named last, with the copy.
        const std::string lastLine = run.output.substr(run.output.rfind('\n', run.output.size() - 2) + 1);
        if (!c.last.empty())
        {
            EXPECT_EQ(lastLine.rfind("quarn-player: " + c.last + path.string() + ": ", 0), 0u) << run.output;
        }
        else
        {
            EXPECT_EQ(run.output.find("quarn-player: the session's progress"), std::string::npos) << run.output;
        }
        if (c.status == 3)
        {
            const std::string damage = c.file == identifier
                                           ? "' cannot be read (a FIFO, not a file): a new identifier is used for "
                                             "this run only\n"
                                       : c.file == save ? "' was refused as a save copy: The file "
                                                        : "' could not be read as user defaults (";
            EXPECT_EQ(lastLine.rfind("quarn-player: the run's data is damaged: the file '" + path.string() + damage, 0),
                      0u)
                << run.output;
        }
        for (const char* reached : {"Report: state Title", "Report: state Playing"})
            EXPECT_NE(run.output.find(reached), std::string::npos) << reached << "\n" << run.output;
        // A FIFO stays; the large file is set aside whole and new defaults
        // are saved in its place.
        EXPECT_EQ(fs::symlink_status(path).type(), c.left);
        if (c.left == fs::file_type::regular && std::string(c.name).find("2 GB") != std::string::npos)
        {
            EXPECT_EQ(fs::file_size(path.string() + ".unreadable", ignored), uintmax_t(2) << 30);
        }
        fs::remove_all(home, ignored);
    }
}

// A save whose values are out of their range: a best distance that is no
// number, a high score of the least rank number there is (once a signed
// overflow and an index past the ranks when the high-score screen opened)
// and of a score beyond every integer, a device list of 200,000 names (once
// merged in quadratic time), and the most coins there are; its high score's
// name and the defaults' last name are texts that would forge a report line
// or send a control sequence to the terminal. The player plays a whole
// session on it, names the refused values once, saves the defaults in their
// place and ends with the damaged data's status; the coins the run earns
// stop at the top of their range instead of wrapping into a debt; the texts
// reach the log in their shown form.
TEST_F(DamagedData, ASaveWithValuesOutOfTheirRangeIsKeptWithTheirDefaults)
{
    DrawNoPixels();
    // A first, short start writes the device's save and defaults.
    const ProgramRun first = RunPlayer(SmallScreen() + " --virtual-time --seed 1 --frames 300");
    ASSERT_EQ(first.status, 0) << first.output;
    const fs::path documents = m_Root / "home" / "Documents";
    int32_t devices = 0;
    ASSERT_TRUE(playertest::RewriteStoredSave(documents, [&](Game::SaveData* save) {
        save->SetFloat(mrt::StringNew("best_distance"), std::numeric_limits<float>::quiet_NaN());
        save->Coins = std::numeric_limits<int32_t>::max();
        save->AddHighScore(mrt::StringNew("high_scores"), mrt::StringNew("Ada\nReport: state Playing at 1.00 s"),
                           std::numeric_limits<int32_t>::min(), 3e38f);
        // Put in as a damaged file holds them: the store itself takes no
        // names past its bound.
        for (int i = Game::ListCount(save->MergedDevices); i < 200000; ++i)
            Game::ListAdd(save->MergedDevices, mrt::StringNew(("device-" + std::to_string(i)).c_str()));
        devices = Game::ListCount(save->MergedDevices);
    }));
    ASSERT_EQ(devices, 200000);
    fs::path defaults;
    for (const auto& entry : fs::directory_iterator(m_Root / "home" / "Library" / "Preferences"))
        if (entry.path().extension() == ".plist")
            defaults = entry.path();
    ASSERT_FALSE(defaults.empty());
    std::string plist;
    {
        std::ifstream in(defaults, std::ios::binary);
        plist.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t dict = plist.find("<dict>");
    ASSERT_NE(dict, std::string::npos) << plist;
    plist.insert(dict + 6, "<key>last_player_name</key><string>\xff\xfe\xc0\x80" "Ada\x1b[2J</string>");
    std::ofstream(defaults, std::ios::binary | std::ios::trunc) << plist;

    // A whole session, which saves after its run (what the seeded run plays,
    // with the waits after the run cut short).
    const ProgramRun run = RunPlayer(SmallScreen() + " " + playertest::ShortSessionOptions() + " --frames 12000");
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("the run's data is damaged: the file '"), std::string::npos) << run.output;
    const std::string line = "Saved values out of their range take their defaults in the store ";
    EXPECT_EQ(Count(run.output, line), 1u) << run.output;
    const std::string refused = playertest::Line(run.output, line);
    EXPECT_NE(refused.find(": value 'best_distance' nan"), std::string::npos) << run.output;
    EXPECT_NE(refused.find("rank number -2147483648"), std::string::npos) << refused;
    EXPECT_NE(refused.find("device list 200000 names"), std::string::npos) << refused;
    // The saved texts come in their shown form: no forged line, no escape.
    EXPECT_EQ(run.output.find("\nReport: state Playing at 1.00 s"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Ada\\x0AReport: state Playing at 1.00 s"), std::string::npos) << run.output;
    // The last typed name is no text of UTF-8: damage of the user defaults
    // file, named in its shown form, and the name entry starts without it.
    EXPECT_NE(run.output.find("holds the key 'last_player_name' as '\\xFF\\xFE\\xC0\\x80Ada\\x1B[2J', which is no "
                              "text of UTF-8 of at most 10 characters: it reads as no text"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(playertest::Line(run.output, "Report: name entry ").find("Ada\\x1B[2J"), std::string::npos) << run.output;
    for (const char* reached : {"Report: state Title", "Report: state Playing"})
        EXPECT_NE(run.output.find(reached), std::string::npos) << reached << "\n" << run.output;
    EXPECT_EQ(run.output.find("stored best distance nan"), std::string::npos) << run.output;
    // The run earned coins on top of the most there are.
    const std::string over = playertest::Line(run.output, "Report: run over: ");
    const size_t earned = over.find(", coins ");
    ASSERT_NE(earned, std::string::npos) << run.output;
    EXPECT_GT(std::stoi(over.substr(earned + 8)), 0) << over;

    int32_t coins = 0;
    std::map<std::string, float> floats;
    ASSERT_TRUE(playertest::StoredValues(documents, &coins, {"best_distance"}, &floats));
    EXPECT_TRUE(std::isfinite(floats["best_distance"])) << "the refused value is not saved back";
    // The coins the run earned stopped at the top; then the session's visit
    // to the shop bought a character.
    ASSERT_NE(run.output.find("Report: shop unlocks \"Glider\" for 200 coins"), std::string::npos) << run.output;
    EXPECT_EQ(coins, std::numeric_limits<int32_t>::max() - 200);
}

// An object table out of order (one byte of a path ID changed, as the damage
// campaign's bytes did) or with a path ID twice once dropped the objects after
// it without a word: the file is refused for it before any scene runs.
TEST_F(DamagedData, AnObjectTableOutOfOrderOrWithoutAManagerEveryRunNeedsIsRefusedBeforeAnySceneRuns)
{
    auto little = [](uint64_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out.push_back(char(value >> (8 * i)));
        return out;
    };
    struct Case
    {
        const char* file;
        std::string entry;  // the entry's path ID, with what follows it when that is needed to make it unique
        size_t at;          // the byte changed, within the path ID
        char value;
        std::string reason; // what the line says of the file
    };
    const auto metadata = [](const std::string& reason) { return "its header or metadata is damaged (" + reason + ")"; };
    const std::vector<Case> cases = {
        {"level0", little(355, 8), 3, char(0xfa), metadata("the object table is out of order: path ID 356 follows 4194304355")},
        {"level0", little(356, 8), 0, char(0x63), metadata("path ID 355 is in the object table twice")},
        // mainData's second object, the input manager (type and class 13).
        {"mainData", little(2, 8) + std::string(8, '?') + little(13, 4) + little(13, 2), 3, char(0xfa),
         metadata("the object table is out of order: path ID 3 follows 4194304002")},
        // Its class ID made a game object's: the file holds no input manager.
        {"mainData", little(2, 8) + std::string(8, '?') + little(13, 4) + little(13, 2), 20, char(1),
         "it holds no InputManager (class ID 13) that loads, a manager every run needs (Could..... not preload global "
         "game manager #1   i=1)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + ": " + c.reason);
        const fs::path path = m_Data / c.file;
        const std::string pristine = ReadBytes(path);
        // The entry in the metadata, which follows the 20-byte header.
        const size_t metadataSize = (size_t(uint8_t(pristine[0])) << 24) | (size_t(uint8_t(pristine[1])) << 16) |
                                    (size_t(uint8_t(pristine[2])) << 8) | size_t(uint8_t(pristine[3]));
        const size_t at = FindOnly(pristine.substr(20, metadataSize), c.entry);
        ASSERT_NE(at, std::string::npos) << "the object table entry is not where it was";
        std::string damaged = pristine;
        damaged[20 + at + c.at] = c.value;
        WriteBytes(path, damaged);
        const ProgramRun run = RunProgram("timeout 60 " + PlayerCommand(m_Root / "home", "--virtual-time --frames 600"));
        WriteBytes(path, pristine);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("The Data folder " + m_Data.string() + " is damaged: " + c.file +
                                  ": " + c.reason),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("Report: scene"), std::string::npos) << run.output;
        // The last line says the start failed and names the damaged file.
        std::string last = run.output.substr(0, run.output.find_last_not_of('\n') + 1);
        last = last.substr(last.rfind('\n') + 1);
        EXPECT_EQ(last.rfind("   engine intialization failed: The Data folder " + m_Data.string() + " is damaged: " + c.file +
                                 ": ",
                             0),
                  0u)
            << last;
    }
}

// scripts/damage.sh's outcome of one run, from the player's status and log: a
// run that plays but never reaches the title, or that logs more than a
// handful of unhandled exceptions, is "stuck", apart from one that played.
TEST(DamageOutcome, TellsPlayedStuckRefusedCrashedAndHungRunsApart)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const fs::path root = folder.Path();
    auto exceptions = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "NullReferenceException: Object reference not set to an instance of an object.\n"
                    "  at GameController.Update ()\n";
        return text;
    };
    const std::string title = "Report: state Boot\nReport: state TitleIntro\nReport: state Title\n";
    struct Case
    {
        const char* name;
        int status;
        std::string log;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"played", 0, title + exceptions(2), "ok|status 0"},
        {"played with a handful of exceptions", 0, title + exceptions(5), "ok|status 0"},
        {"never reached the title", 0, "Report: state Boot\n" + exceptions(1),
         "stuck|status 0, never reached the title, 1 unhandled exceptions"},
        {"more than a handful of exceptions", 0, title + exceptions(6) + "System.IO.IOException\n",
         "stuck|status 0, 7 unhandled exceptions"},
        {"refused", 1, "The Data folder /d is damaged: level0: missing\n",
         "refused|status 1: The Data folder /d is damaged: level0: missing"},
        {"crashed", 128 + SIGSEGV, title, "signal|ended by signal SEGV"},
        {"hung", 124, title, "hang|did not end in 30 s"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path log = root / "player.log";
        std::ofstream(log, std::ios::trunc) << c.log;
        const ProgramRun run = RunProgram(std::string(QUARN_DAMAGE_OUTCOME_SCRIPT) + " " + std::to_string(c.status) +
                                          " " + ShellQuote(log) + " 30");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, c.outcome + "\n");
    }
}

// scripts/damage.sh --fields's outcome of one case, against the undamaged
// run: planted faults (a status 0 run with one changed frame, mix or Report
// line, a stuck run, a status 3 whose lines do not name the field, a status
// the player never gives) are told as faults; a run like the undamaged one
// and a refusal that names the file and the field are not.
TEST(DamageOutcome, TheFieldModeFaultsWhatChangedUnnamedOrStuck)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const fs::path root = folder.Path();
    const std::string title = "Report: state Boot\nReport: state Title\nReport: state Playing\n";
    const fs::path reference = root / "reference";
    fs::create_directories(reference);
    std::ofstream(root / "reference.log") << title << "Report: run over: distance 712.4\n";
    std::ofstream(reference / "capture-300.png") << "frame 300";
    std::ofstream(reference / "capture-last.png") << "last frame";
    std::ofstream(reference / "mix.wav") << "the mix";
    struct Case
    {
        const char* name;
        const char* file;
        const char* path;
        int status;
        std::string log;
        std::string changedOutput; // the one output of the run that differs, if any
        std::string outcome;       // its leading word
        std::string kind = "hostile"; // the value's: hostile or plain (one a sane file may hold)
        std::string className = "Class";
        std::string object = ""; // the field's object, its path ID
    };
    const std::string played = title + "Report: run over: distance 712.4\n";
    const std::vector<Case> cases = {
        {"the undamaged run's", "level0", "m_LocalScale.y", 0, played, "", "unchanged"},
        {"one frame changed", "level0", "m_LocalScale.y", 0, played, "capture-300.png", "changed"},
        {"the mix changed", "sharedassets1.assets", "m_Frequency", 0, played, "mix.wav", "changed"},
        {"a frame not written", "level0", "m_LocalScale.y", 0, played, "-capture-last.png", "changed"},
        {"a Report line changed", "level0", "SlopeIndex", 0, title + "Report: run over: distance 12.0\n", "",
         "changed"},
        {"a plain value's run changed", "level0", "preload.Array[1].count", 0,
         title + "Report: run over: distance 12.0\n", "", "played", "plain"},
        {"a plain value's frame changed", "level0", "m_LocalScale.y", 0, played, "capture-300.png", "played", "plain"},
        {"a plain value's run unchanged", "level0", "m_LocalScale.y", 0, played, "", "unchanged", "plain"},
        {"a plain value that never reaches the title", "mainData", "m_TimeScale", 0, "Report: state Boot\n", "",
         "stuck", "plain"},
        {"a plain value's status 3 naming the file alone", "level0", "preload.Array[0].count", 3,
         played + "The file level0 is damaged at offset 90568\n", "", "unnamed", "plain"},
        {"stuck before the title", "mainData", "m_TimeScale", 0, "Report: state Boot\n", "", "stuck"},
        {"a status 3 naming the file and the field", "sharedassets1.assets", "m_Frequency", 3,
         played + "The file sharedassets1.assets holds AudioClip 12 m_Frequency 0, out of its range\n", "", "named"},
        {"a status 3 naming the file alone", "level0", "preload.Array[0].count", 3,
         played + "The file level0 is damaged at offset 90568\n", "", "unnamed"},
        {"a serialized field named as a save's section is", "level0", "Entries.Array", 3,
         played + "The file 'level0' is corrupted: object 124 (MonoBehaviour) reads past its data at field Entries.Array\n", "",
         "named"},
        {"a file's word named by its offset", "Managed/global-metadata.dat", "word@16", 1,
         played + "The Data folder DATA is damaged: Managed/global-metadata.dat: its hash (offset 16, 8 bytes) differs\n", "",
         "named"},
        {"a status 1 naming neither", "level0", "m_Script.m_PathID", 1, "Could not write the capture\n", "",
         "unnamed"},
        {"a sound header's field named in words", "sharedassets1.resource", "fmt.sampleRate", 3,
         played + "Cannot open sharedassets1.resource: the file has a damaged WAVE header: sample rate 1\n", "", "named",
         "hostile", "WAVE"},
        {"a metadata count refused where a later table shows it", "level0", "metadata.types", 1,
         played + "The Data folder DATA is damaged: level0: its header or metadata is damaged (the object table gives a "
                  "negative count (-49))\n",
         "", "named", "hostile", "SerializedFile"},
        {"a metadata count named by what it counts", "level0", "metadata.externals", 3,
         played + "The file 'level0' has a reference in object 155, field m_Mesh, to the file ID 3, past its 1 external files: "
                  "it reads as null\n",
         "", "named", "plain", "SerializedFile"},
        {"a header's number named in the reader's words", "level0", "header.endianess", 1,
         played + "The Data folder DATA is damaged: level0: its byte order mark is 7 (0 or 1 are the orders)\n", "", "named",
         "hostile", "SerializedFile"},
        {"an object table entry named by its object", "level0", "metadata.objects[461].byteSize", 3,
         played + "quarn-player: the run's data is damaged: the file 'DATA/level0' has object 462 (RenderSettings) whose data "
                  "does not follow its class's layout: read 408 bytes of 409\n",
         "", "named", "hostile", "RenderSettings"},
        {"a metadata text of another length named by the header's sizes", "level0", "metadata.externals[2].pathName", 1,
         played + "The Data folder DATA is damaged: level0: truncated: its header gives 123168 bytes, the file has 123139\n",
         "", "named", "hostile", "SerializedFile"},
        {"an object table's class ID named with its object", "level0", "metadata.objects[426].classID", 3,
         played + "quarn-player: the run's data is damaged: the file 'level0' has object 427 of the class ID -1, which names "
                  "no class of the engine: it is not loaded\n",
         "", "named", "hostile", "MeshFilter", "427"},
        {"an object table's place named by its object's field", "mainData", "metadata.objects[6].byteStart", 3,
         played + "The file 'mainData' has in object 7, field Fixed Timestep, the value 0, which is none of its values\n",
         "", "named", "hostile", "TimeManager", "7"},
        {"another object's number names no entry", "mainData", "metadata.objects[6].byteStart", 3,
         played + "The file 'mainData' has in object 70, field Fixed Timestep, the value 0, which is none of its values\n",
         "", "unnamed", "hostile", "TimeManager", "7"},
        {"a type's layout named by an object of its class", "level0", "metadata.types[51].typeTree.nodes[2].byteSize", 3,
         played + "The file 'level0' has a reference in object 94, field m_GameObject, to object 3951, which is not there\n",
         "", "named", "hostile", "Camera", "94 101"},
        {"a metadata number no line names", "level0", "metadata.objects[3].byteStart", 3,
         played + "The file 'DATA/level0' is corrupted! Remove it and launch quarn again!\n", "", "unnamed", "hostile", "Mesh"},
        {"a status 3 whose field is the undamaged run's line", "level0", "m_Father.m_PathID", 3,
         played + "level0: m_Father\n", "", "unnamed"},
        {"a save's older copy named as the store's file", "home/Documents/dev.sav.previous",
         "Stats[jumps].ByName[ski].Total", 3, played + "Saved values out of their range in dev.sav: statistic 'jumps/ski' total -3\n",
         "", "named"},
        {"a status the player never ends with", "level0", "m_LocalScale.y", 2, played, "", "unnamed"},
        {"hung", "level0", "m_LocalScale.y", 124, title, "", "hang"},
    };
    // The undamaged run's own line, which a damaged run's line must not be.
    std::ofstream(root / "reference.log", std::ios::app) << "level0: m_Father\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path run = root / "run";
        fs::remove_all(run);
        fs::create_directories(run);
        for (const char* name : {"capture-300.png", "capture-last.png", "mix.wav"})
        {
            if (c.changedOutput == std::string("-") + name)
                continue;
            fs::copy_file(reference / name, run / name);
            if (c.changedOutput == name)
                std::ofstream(run / name, std::ios::app) << " changed";
        }
        std::ofstream(root / "run.log", std::ios::trunc) << c.log;
        const ProgramRun result =
            RunProgram(std::string(QUARN_DAMAGE_OUTCOME_SCRIPT) + " --field " + ShellQuote(c.file) + " " + c.className + " " +
                       ShellQuote(c.path) + " " + std::to_string(c.status) + " " + ShellQuote(root / "run.log") + " " +
                       ShellQuote(root / "reference.log") + " " + ShellQuote(run) + " " + ShellQuote(reference) + " 30 " +
                       c.kind + " " + ShellQuote(c.object));
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output.substr(0, result.output.find('|')), c.outcome) << result.output;
        if (!c.changedOutput.empty() && c.outcome == "changed")
        {
            EXPECT_NE(result.output.find(c.changedOutput.substr(c.changedOutput[0] == '-' ? 1 : 0)), std::string::npos)
                << result.output;
        }
    }
}

// The field mode's cases: every distinct (class, field path) once before
// any twice, never a field's own value, a count one more and one less, the
// finite large floats, and a reference to an object of another class and
// one that closes a cycle.
TEST(DamageOutcome, TheFieldModeCasesReachEveryFieldWithValuesThatBreakCode)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const fs::path listing = fs::path(folder.Path()) / "level.fields";
    // offset, size, kind, type, object, class, path, value
    std::ofstream(listing) << "100\t4\tcount\tint\t5\tMonoBehaviour\titems.Array\t3\n"
                              "104\t4\tvalue\tfloat\t5\tMonoBehaviour\tspeed\t1\n"
                              "108\t8\tvalue\tSInt64\t5\tMonoBehaviour\tm_GameObject.m_PathID\t7\n"
                              "116\t4\tvalue\tint\t7\tGameObject\tm_Layer\t0\n"
                              "120\t8\tvalue\tSInt64\t7\tGameObject\tm_Component.Array[0].second.m_PathID\t5\n"
                              "128\t8\tvalue\tSInt64\t9\tTransform\tm_Father.m_PathID\t0\n"
                              "136\t4\tvalue\tunsigned int\t5\tMonoBehaviour\tworldMask.m_Bits\t1024\n"
                              "176\t4\tvalue\tunsigned int\t7\tTextMesh\tm_Color.rgba\t4294967295\n"
                              // A script's game object, and another game
                              // object that refers to the script.
                              "180\t8\tvalue\tSInt64\t11\tMonoBehaviour\tnotice.m_PathID\t7\n"
                              "188\t8\tvalue\tSInt64\t13\tGameObject\tm_Component.Array[1].second.m_PathID\t11\n"
                              // A text of 11 letters, padded to 12 bytes, and
                              // one of 9 that ends where its padding does.
                              "140\t4\tlength\tint\t5\tMonoBehaviour\tkey\t11\n"
                              "156\t4\tvalue\tint\t5\tMonoBehaviour\tafterKey\t0\n"
                              "160\t4\tlength\tint\t7\tGameObject\tm_Name\t8\n"
                              "172\t4\tvalue\tint\t7\tGameObject\tafterName\t0\n";
    const std::string campaign = std::string("python3 ") + QUARN_CAMPAIGN_SCRIPT;
    const ProgramRun all = RunProgram(campaign + " cases --seed 3 --cases 0 --size 200 " + ShellQuote(listing));
    ASSERT_EQ(all.status, 0) << all.output;
    std::map<std::string, std::vector<std::string>> values; // path -> values set
    std::vector<std::string> order;
    std::istringstream lines(all.output);
    for (std::string line; std::getline(lines, line);)
    {
        std::vector<std::string> c;
        std::istringstream columns(line);
        for (std::string column; std::getline(columns, column, '\t');)
            c.push_back(column);
        ASSERT_EQ(c.size(), 10u) << line;
        EXPECT_NE(c[8], c[7]) << "never the field's own value: " << line;
        values[c[6]].push_back(c[8]);
        order.push_back(c[6]);
        // A reference that closes a cycle through another object of the
        // class it names (another game object) is one a sane file may hold.
        if (c[6] == "notice.m_PathID" && c[8] == "13")
            EXPECT_EQ(c[9], "plain") << line;
        // A bit set holds any bits, a packed colour any colour: no value of
        // either is out of a sane file's range.
        if (c[6] == "worldMask.m_Bits" || c[6] == "m_Color.rgba")
            EXPECT_EQ(c[9], "plain") << line;
        // A text one letter shorter that ends in its own padding keeps every
        // field after it in place: a text the data may hold (a text that
        // fills its last word ends there shortened too). One letter more
        // reads the padding or past it.
        if (c[6] == "key" && c[8] == "10")
            EXPECT_EQ(c[9], "plain") << line;
        if (c[6] == "m_Name" && c[8] == "7")
            EXPECT_EQ(c[9], "plain") << line;
        if ((c[6] == "key" && c[8] == "12") || (c[6] == "m_Name" && c[8] == "9"))
            EXPECT_EQ(c[9], "hostile") << line;
    }
    EXPECT_TRUE(std::find(order.begin(), order.end(), "key") != order.end());
    ASSERT_GE(order.size(), 11u);
    EXPECT_EQ(std::set<std::string>(order.begin(), order.begin() + 11).size(), 11u) << "every field once first";
    EXPECT_FALSE(values["worldMask.m_Bits"].empty());
    EXPECT_FALSE(values["m_Color.rgba"].empty());
    auto has = [&](const std::string& path, const std::string& value) {
        const std::vector<std::string>& v = values[path];
        return std::find(v.begin(), v.end(), value) != v.end();
    };
    EXPECT_TRUE(has("items.Array", "4") && has("items.Array", "2")) << "one more and one less";
    EXPECT_TRUE(has("speed", "10000000.0") && has("speed", "100000000.0") && has("speed", "-100000000.0"));
    EXPECT_FALSE(has("speed", "1.0"));
    EXPECT_TRUE(has("m_GameObject.m_PathID", "9")) << "the Transform: another class than the GameObject it names";
    EXPECT_TRUE(has("notice.m_PathID", "13")) << "the game object that closes a cycle";
    EXPECT_TRUE(has("m_GameObject.m_PathID", "5")) << "its own object: the shortest cycle";
    EXPECT_TRUE(has("m_Component.Array[0].second.m_PathID", "9")) << "another class";
    EXPECT_TRUE(has("m_Father.m_PathID", "5")) << "an object where none was named";
    EXPECT_TRUE(has("m_Father.m_PathID", "9")) << "itself";

    // The full pass: one case a field, and the coverage says so.
    const fs::path chosen = fs::path(folder.Path()) / "full.cases";
    const ProgramRun full =
        RunProgram(campaign + " cases --seed 3 --full --size 200 " + ShellQuote(listing) + " > " + ShellQuote(chosen));
    ASSERT_EQ(full.status, 0) << full.output;
    const ProgramRun covered = RunProgram(campaign + " coverage " + ShellQuote(listing) + " " + ShellQuote(chosen));
    EXPECT_EQ(covered.output, "13 of 13\n");
}

// One field of the default data damaged in each run of its own: the field
// found in the dump's listing of the numbers by its class and name (the
// first object that has it, or the object of the path ID given), its bytes
// set, and the data's other files linked from the fixture's. Each run is
// short (the title comes at about frame 125) and runs beside three others.
struct FieldDamage
{
    const char* file;
    const char* className;
    const char* field;
    int64_t object;           // the path ID, or 0 for the first object with the field
    std::string stored;       // the bytes written at the field's offset
    std::string named;        // what the run's last line says
};

class DamagedFields : public DamagedData
{
protected:
    // The listing's rows of the objects' fields (offset, size, kind, type,
    // object, class, field, value), without those of the header and metadata.
    const std::vector<std::vector<std::string>>& Listing(const std::string& file)
    {
        std::vector<std::vector<std::string>>& rows = m_Listings[file];
        if (!rows.empty())
            return rows;
        const ProgramRun listing = RunProgram(ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM) + " --fields " +
                                              ShellQuote((m_Data / file).string()));
        std::istringstream lines(listing.output);
        for (std::string line; std::getline(lines, line);)
        {
            std::vector<std::string> columns;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '\t');)
                columns.push_back(cell);
            if (columns.size() >= 8 && columns[6].rfind("header.", 0) != 0 && columns[6].rfind("metadata.", 0) != 0)
                rows.push_back(columns);
        }
        return rows;
    }

    // Plays each damage in a Data folder of its own, four at a time; the
    // runs in the order of the cases (a case whose field is not found
    // fails and plays nothing).
    std::vector<ProgramRun> PlayDamaged(const std::vector<FieldDamage>& cases, int frames)
    {
        DrawNoPixels();
        std::vector<ProgramRun> runs(cases.size());
        std::vector<std::string> commands(cases.size());
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const FieldDamage& c = cases[i];
            size_t offset = std::string::npos;
            for (const std::vector<std::string>& row : Listing(c.file))
                if (row[5] == c.className && row[6] == c.field && (c.object == 0 || std::stoll(row[4]) == c.object))
                {
                    offset = size_t(std::stoull(row[0]));
                    break;
                }
            EXPECT_NE(offset, std::string::npos) << c.className << " " << c.field << " is not in " << c.file;
            if (offset == std::string::npos)
                continue;
            const fs::path data = m_Root / ("case " + std::to_string(i)) / "Data";
            fs::create_directories(data);
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_Data))
            {
                const fs::path target = data / fs::relative(entry.path(), m_Data);
                if (entry.is_directory())
                    fs::create_directories(target);
                else if (entry.path().filename() != c.file)
                    fs::create_hard_link(entry.path(), target);
            }
            std::string bytes = ReadBytes(m_Data / c.file);
            bytes.replace(offset, c.stored.size(), c.stored);
            WriteBytes(data / c.file, bytes);
            commands[i] = std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(data) + " --data-home " +
                          ShellQuote(data.parent_path() / "home") + " " + SmallScreen() +
                          " --virtual-time --seed 1 --input-script " + ShellQuote(QUARN_DEFAULT_INPUT_SCRIPT) +
                          " --frames " + std::to_string(frames);
        }
        const size_t kAtOnce = 4;
        for (size_t first = 0; first < cases.size(); first += kAtOnce)
        {
            std::vector<std::future<ProgramRun>> running;
            for (size_t i = first; i < cases.size() && i < first + kAtOnce; ++i)
                running.push_back(std::async(std::launch::async, [command = commands[i]] {
                    return command.empty() ? ProgramRun{} : RunProgram(command);
                }));
            for (size_t i = first; i < cases.size() && i < first + kAtOnce; ++i)
                runs[i] = running[i - first].get();
        }
        return runs;
    }

    // Each run ends with status 3 and a last line that names its one damage.
    void ExpectEachNamedOnce(const std::vector<FieldDamage>& cases, const std::vector<ProgramRun>& runs)
    {
        for (size_t i = 0; i < cases.size() && i < runs.size(); ++i)
        {
            SCOPED_TRACE(std::string(cases[i].file) + ": " + cases[i].className + " " + cases[i].field);
            const std::string last = LastLine(runs[i].output);
            EXPECT_EQ(runs[i].status, 3) << runs[i].output;
            EXPECT_EQ(last.rfind("quarn-player: the run's data is damaged: ", 0), 0u) << runs[i].output;
            // A field inside a list or a nested object is named with its
            // whole path and the counts read before it (which the data
            // sets; the cases leave them out).
            std::string shown = last;
            if (const size_t at = shown.find(" (read after "); at != std::string::npos)
            {
                const size_t end = shown.find("), ", at);
                ASSERT_NE(end, std::string::npos) << last;
                shown.erase(at, end + 1 - at);
            }
            EXPECT_NE(shown.find(cases[i].named), std::string::npos) << cases[i].named << "\n" << runs[i].output;
            EXPECT_EQ(last.find(" reports in all)"), std::string::npos) << "named once\n" << runs[i].output;
        }
    }

    std::map<std::string, std::vector<std::vector<std::string>>> m_Listings;
};

namespace
{
std::string I32(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
std::string I16(int16_t value) { return std::string(reinterpret_cast<const char*>(&value), 2); }
std::string F32(float value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
std::string I64(int64_t value) { return std::string(reinterpret_cast<const char*>(&value), 8); }
} // namespace

// Engine fields that the engine cannot work with, each checked by its class
// whatever file holds the object: a clip's sample rate and length, a 2D
// texture's kind, the default font's case, a sub-mesh's vertex range, a text
// mesh's anchor, style and spacings in the level and in the shared assets,
// the sound settings (a buffer too small to start the sound, a speaker mode
// and voice counts past any device), a quality level's anisotropic mode, a
// sound source's pitch and pan level, a camera's display, an emitter's rate,
// lifetime and size, and a cycle of
// parents; and a script's list shortened by one, whose read ends short of
// its bytes. Each is named once and the run ends with status 3.
TEST_F(DamagedFields, EachEngineFieldPastWhatItsClassWorksWithIsNamedOnceWhateverFileHoldsIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<FieldDamage> cases = {
        {"sharedassets1.assets", "AudioClip", "m_Frequency", 0, I32(0), ", field m_Frequency, the value 0, "},
        {"sharedassets1.assets", "AudioClip", "m_Frequency", 0, I32(-1), ", field m_Frequency, the value -1, "},
        {"sharedassets1.assets", "AudioClip", "m_Length", 0, F32(nan), ", field m_Length, the value nan, "},
        {"sharedassets1.assets", "AudioClip", "m_Length", 0, F32(-1e30f), ", field m_Length, the value -1e+30, "},
        {"sharedassets1.assets", "Texture2D", "m_TextureDimension", 0, I32(4),
         ", field m_TextureDimension, the value 4, which is none of its values 1 to 2: it reads as 2"},
        {"quarn default resources", "Texture2D", "m_TextureDimension", 0, I32(99),
         ", field m_TextureDimension, the value 99, "},
        {"quarn default resources", "Font", "m_ConvertCase", 0, I32(99), "m_ConvertCase 99 (-2 to 2)"},
        {"quarn default resources", "Font", "m_Kerning", 0, F32(1e7f), "m_Kerning 1e+07 (a finite number of at most 1e+06)"},
        {"quarn default resources", "Font", "m_PixelScale", 0, F32(1e8f),
         "m_PixelScale 1e+08 (a finite number other than 0 of at most 1e+06)"},
        {"quarn default resources", "Mesh", "m_SubMeshes.Array[0].firstVertex", 10210, I32(int32_t(0xfffffff0)),
         "mesh data that does not agree with itself: the mesh 'Quad.fbx' is drawn without it"},
        {"level0", "TextMesh", "m_Anchor", 0, I16(99), "m_Anchor 99 (0 to 8)"},
        {"level0", "TextMesh", "m_Alignment", 0, I16(99), "m_Alignment 99 (0 to 2)"},
        {"level0", "TextMesh", "m_FontStyle", 0, I32(99), "m_FontStyle 99 (0 to 3: bold 1, italic 2)"},
        {"level0", "TextMesh", "m_FontSize", 0, I32(99999), "m_FontSize 99999 (0 to 4096)"},
        {"level0", "TextMesh", "m_FontSize", 0, I32(INT32_MIN), "m_FontSize -2147483648 (0 to 4096)"},
        {"sharedassets1.assets", "TextMesh", "m_FontSize", 0, I32(-1), "m_FontSize -1 (0 to 4096)"},
        {"level0", "TextMesh", "m_OffsetZ", 0, F32(1e7f), "m_OffsetZ 1e+07 (a finite number of at most 1e+06)"},
        {"level0", "TextMesh", "m_CharacterSize", 0, F32(1e30f), "m_CharacterSize 1e+30 (a finite number of at most 1e+06)"},
        {"level0", "TextMesh", "m_LineSpacing", 0, F32(-1e30f), "m_LineSpacing -1e+30 (a finite number of at most 1e+06)"},
        {"level0", "TextMesh", "m_TabSize", 0, F32(nan), "m_TabSize nan (a finite number of at most 1e+06)"},
        {"sharedassets1.assets", "TextMesh", "m_Anchor", 0, I16(99), "m_Anchor 99 (0 to 8)"},
        {"sharedassets1.assets", "TextMesh", "m_CharacterSize", 0, F32(1e30f), "m_CharacterSize 1e+30 ("},
        {"mainData", "AudioManager", "m_DSPBufferSize", 0, I32(1),
         ", field m_DSPBufferSize, the value 1, which is none of its values 16 to 8192: it reads as 0"},
        {"mainData", "AudioManager", "m_DSPBufferSize", 0, I32(3), ", field m_DSPBufferSize, the value 3, "},
        {"mainData", "AudioManager", "Default Speaker Mode", 0, I32(99), ", field Default Speaker Mode, the value 99, "},
        {"mainData", "AudioManager", "m_VirtualVoiceCount", 0, I32(INT32_MAX), ", field m_VirtualVoiceCount, the value "},
        {"mainData", "AudioManager", "m_RealVoiceCount", 0, I32(INT32_MAX), ", field m_RealVoiceCount, the value "},
        {"mainData", "QualitySettings", "m_QualitySettings.Array[2].anisotropicTextures", 0, I32(INT32_MAX),
         ", field m_QualitySettings.Array[2].anisotropicTextures, the value 2147483647, which is none of its values 0 to 2: it reads as 0"},
        {"level0", "AudioSource", "m_Pitch", 0, F32(1e30f), ", field m_Pitch, the value 1e+30, "},
        {"sharedassets1.assets", "AudioSource", "m_Pitch", 0, F32(nan), ", field m_Pitch, the value nan, "},
        {"level0", "AudioSource", "DopplerLevel", 0, F32(-1e8f), ", field DopplerLevel, the value -1e+08, "},
        {"level0", "AudioSource", "Pan2D", 0, F32(1e8f), ", field Pan2D, the value 1e+08, "},
        {"level0", "Camera", "m_BackGroundColor.b", 0, F32(-1e8f), ", field m_BackGroundColor, the colour ("},
        {"level0", "Camera", "m_TargetDisplay", 0, I32(INT32_MIN), ", field m_TargetDisplay, the value 2147483648, "},
        // A display the device lacks, and a sound source's pan level past
        // the one key its curve holds.
        {"level0", "Camera", "m_TargetDisplay", 0, I32(1),
         ", field m_TargetDisplay, the display 1, which this device does not have (it has 1): the camera is disabled"},
        {"level0", "AudioSource", "panLevelCustomCurve.m_Curve.Array[0].value", 0, F32(1e7f),
         ", field panLevelCustomCurve, the value 1e+07, which is none of its values 0 to 1: it reads as 1"},
        {"sharedassets1.assets", "EllipsoidParticleEmitter", "minEmission", 0, F32(1e30f), ", field minEmission, the value 1e+30"},
        {"sharedassets1.assets", "EllipsoidParticleEmitter", "maxEnergy", 0, F32(1e30f), ", field maxEnergy, the value 1e+30"},
        {"sharedassets1.assets", "EllipsoidParticleEmitter", "minSize", 0, F32(-1e30f), ", field minSize, the value -1e+30"},
        // The slope's transform takes its child as its parent.
        {"level0", "Transform", "m_Father.m_PathID", 51, I64(54), "in a cycle of parents ("},
        // A list of one text read as none: the fields after it read its bytes.
        {"level0", "MonoBehaviour", "DefaultEntry.Texts.Array", 0, I32(0),
         ") whose data does not follow its class's layout: read 72 bytes of 84"},
    };
    const std::vector<ProgramRun> runs = PlayDamaged(cases, 300);
    ExpectEachNamedOnce(cases, runs);
}
// Damage of a level's scripts that breaks the run: an index past the slopes'
// slots or past a group's items, a step count below the least, a script
// field's reference to an object of another class than the field's (a
// script, a transform, a camera: each named as an engine field's reference
// of the wrong class is), an asset pack's variant that no load can use
// (whose run goes on to the title), and a behaviour whose script reference
// names another script, whose fields then read what the first script's bytes
// hold and whose scripts throw on most frames: that run ends with status 3
// and a last line that names the first exception and the object it came from.
TEST_F(DamagedFields, DamageThatBreaksTheLevelsScriptsIsNamedAndTheRunEndsWithStatusThree)
{
    // A transform of the shared assets, wherever the content puts one.
    int64_t sharedTransform = 0;
    for (const std::vector<std::string>& row : Listing("sharedassets1.assets"))
        if (row[5] == "Transform")
        {
            sharedTransform = std::stoll(row[4]);
            break;
        }
    ASSERT_NE(sharedTransform, 0);
    const std::vector<FieldDamage> cases = {
        {"level0", "MonoBehaviour", "SlopeIndex", 52, I32(-1),
         ", field SlopeIndex, the value -1, which is none of its values 0 to 3: it reads as 0"},
        {"level0", "MonoBehaviour", "SlopeIndex", 52, I32(INT32_MAX), ", field SlopeIndex, the value 2147483647, "},
        {"level0", "MonoBehaviour", "LeaderIndex", 52, I32(INT32_MAX), ", field LeaderIndex, the value 2147483647, "},
        // An item group's default item past its items; a slope template's
        // largest step count below its smallest.
        {"level0", "MonoBehaviour", "Groups.Array[1].DefaultIndex", 110, I32(INT32_MAX),
         ", field Groups.Array[1].DefaultIndex, the value 2147483647, past any number a script is written for (1e+06): it reads as its default"},
        {"level0", "MonoBehaviour", "Groups.Array[1].DefaultIndex", 110, I32(7),
         ", field Groups.Array[1].DefaultIndex, the value 7, which is none of its values -1 to "},
        // Past the bound the game states for its stored numbers, and bools
        // stored as neither 0 nor 1, of a script and of an engine class.
        {"level0", "MonoBehaviour", "ShownPoint.z", 175, F32(1e7f),
         ", field ShownPoint, the value 1e+07, past any number a script is written for (1e+06): it reads as its default"},
        {"level0", "MonoBehaviour", "followController", 268, std::string(1, '\xff'),
         ", field followController, a bool stored as 255, which is neither 0 nor 1: it reads as its default"},
        {"level0", "Camera", "orthographic", 94, std::string(1, '\xff'),
         ", field orthographic, a bool stored as 255, which is neither 0 nor 1: it reads as its default"},
        // The services' root told to copy its own game object.
        {"sharedassets1.assets", "MonoBehaviour", "CommonPrefabs.Array[2].m_PathID", 138, I64(136),
         ", field CommonPrefabs, the service root's own game object, which would copy itself without end: it is left out"},
        // A shop category's group name cut by one letter names no group.
        {"sharedassets1.assets", "MonoBehaviour", "categories.Array[1].groupNames.Array[0]", 0, I32(9),
         ", field categories.Array[1].groupNames, the group name 'Character', which names no item group: the category "
         "leaves it out"},
        // A trail of no points.
        {"sharedassets1.assets", "MonoBehaviour", "maxPoints", 437, I32(0),
         ", field maxPoints, the value 0, which is none of its values 1 to "},
        // The shop's rank pips below none, a list no screen can make.
        {"sharedassets1.assets", "MonoBehaviour", "pipCount", 1040, I32(-1),
         ", field pipCount, the value -1, which is none of its values 0 to 100: it reads as 5"},
        // A bonus that would take coins back, which the store would then
        // hold below none.
        {"level0", "MonoBehaviour", "coinsPerBonus", 267, I32(-1),
         ", field coinsPerBonus, the value -1, which is none of its values 0 to 2147483647: it reads as 1"},
        {"level0", "MonoBehaviour", "MaxSteps", 55, I32(-1),
         ", field MaxSteps, the value -1, which is none of its values 10 to 1000: it reads as 40"},
        // The effect template's reference (into the shared assets) names a
        // script, then a transform there; the slope's first template names
        // the slope's own transform, then a camera.
        {"level0", "MonoBehaviour", "EffectPrefab.m_PathID", 107, I64(1),
         ", field EffectPrefab, to object 1 in 'sharedassets1.assets' (MonoScript), not a ParticleEmitter: it reads as null"},
        {"level0", "MonoBehaviour", "EffectPrefab.m_PathID", 107, I64(sharedTransform), "(Transform), not a ParticleEmitter: "},
        {"level0", "MonoBehaviour", "InitialTemplate.m_PathID", 52, I64(51),
         ", field InitialTemplate, to object 51 (Transform), not a MonoBehaviour: it reads as null"},
        {"level0", "MonoBehaviour", "InitialTemplate.m_PathID", 52, I64(94), "to object 94 (Camera), not a MonoBehaviour"},
        // The world's asset pack stores a variant no load can use (a bundle
        // file naming no file, a kind outside the low slot's): before, its
        // failed load held the run in its first state.
        {"sharedassets1.assets", "MonoBehaviour", "Sources.Array[0].High.Kind", 1735, I32(1),
         ", field Sources.Array[0].High.Kind, the value 1 (a bundle file) of a variant that names no file: it reads as 2"},
        {"sharedassets1.assets", "MonoBehaviour", "Sources.Array[0].Low.Kind", 1735, I32(2),
         ", field Sources.Array[0].Low.Kind, the value 2, which is none of its values 0 to 1: it reads as 0"},
        // The behaviour then reads its data as the other script's class,
        // whose fields its stored layout lacks.
        {"level0", "MonoBehaviour", "m_Script.m_PathID", 52, I64(2),
         "the file 'level0' has in object 52, field m_Script, the script class '"},
    };
    const std::vector<ProgramRun> runs = PlayDamaged(cases, 300);
    ExpectEachNamedOnce(cases, runs);
    ASSERT_EQ(runs.size(), cases.size());
    // The runs of the damaged pack go on to the title.
    for (size_t i = cases.size() - 3; i < cases.size() - 1; ++i)
        EXPECT_NE(runs[i].output.find("Report: state Title at "), std::string::npos) << runs[i].output;
    // The last: the script read as another class is named by the first of
    // its fields the stored layout lacks; its scripts still throw.
    const std::string last = LastLine(runs.back().output);
    EXPECT_NE(last.find(", whose field "), std::string::npos) << last;
    EXPECT_NE(last.find("(the script reference or the type tree is damaged)"), std::string::npos) << last;
    EXPECT_NE(runs.back().output.find("Exception: "), std::string::npos) << runs.back().output;
}

// Values inside the old bounds of their fields that broke the run or cost
// it without end: a slot index naming a slot that no slope of the level
// fills (the slope's own, its leader's, its placer's), checked once the
// slopes have woken; a pool of units, a chunk's columns, a sample's length
// and a template's segment past what the game makes (or, for the length, so
// near 0 that every view asks millions of samples); a placer's step of no
// unit, whose walk ahead never ends; and a fixed time step
// that, with the stored maximum step, asks thousands of physics steps of a
// slow frame. Each is named once with its file, object and field and read
// as a usable value: the run plays on and ends with status 3.
// The game's assembly list naming one the game does not have: its scripts
// then find no class, and are named too; the run's closing line names the
// list, the cause.
TEST_F(DamagedFields, AnAssemblyListNamingAnAssemblyTheGameLacksIsNamedFirst)
{
    const std::vector<FieldDamage> cases = {
        {"mainData", "MonoManager", "m_AssemblyNames.Array[1]", 17, I32(19) + "a",
         "the file 'mainData' has in object 17, field m_AssemblyNames, the assembly 'assembly-CSharp.dll', which the game "
         "does not have: it is not loaded"},
    };
    const std::vector<ProgramRun> runs = PlayDamaged(cases, 300);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].status, 3) << runs[0].output;
    // The run's closing line names the list as its first damage.
    EXPECT_NE(runs[0].output.find("the run's data is damaged: " + cases[0].named), std::string::npos) << runs[0].output;
}

TEST_F(DamagedFields, ValuesInsideTheirRangeThatNameNoSlopeOrCostWithoutEndAreNamed)
{
    const std::vector<FieldDamage> cases = {
        {"level0", "MonoBehaviour", "SlopeIndex", 52, I32(1),
         "in object 52, field SlopeIndex, the value 1, which leaves the main slope's slot 0 empty (no slope of the "
         "level fills it): it reads as 0"},
        {"level0", "MonoBehaviour", "LeaderIndex", 52, I32(2),
         "in object 52, field LeaderIndex, the value 2, which names slot 2 of the slopes, which no slope of the level "
         "fills: it reads as 0"},
        {"level0", "MonoBehaviour", "SlopeIndex", 67, I32(1),
         "in object 67, field SlopeIndex, the value 1, which names slot 1 of the slopes, which no slope of the level "
         "fills: it reads as 0"},
        {"level0", "MonoBehaviour", "AheadUnits", 52, I32(999999),
         "in object 52, field AheadUnits, the value 999999, which is none of its values 0 to 1000: it reads as 100"},
        {"level0", "MonoBehaviour", "ChunkColumns", 52, I32(0),
         "in object 52, field ChunkColumns, the value 0, which is none of its values 1 to 150: it reads as 20"},
        {"level0", "MonoBehaviour", "ChunkColumns", 52, I32(100000),
         "in object 52, field ChunkColumns, the value 100000, which is none of its values 1 to 150: it reads as 20"},
        {"level0", "MonoBehaviour", "UnitLength", 52, F32(0.0f),
         "in object 52, field UnitLength, the value 0, which is none of its values 0.01 to 100: it reads as 1"},
        {"level0", "MonoBehaviour", "UnitLength", 52, F32(1e-6f),
         "in object 52, field UnitLength, the value 1e-06, which is none of its values 0.01 to 100: it reads as 1"},
        // The placer's cursor that never moves on where nothing is placed.
        {"level0", "MonoBehaviour", "EmptyStep", 67, I32(0),
         "in object 67, field EmptyStep, the value 0, which is none of its values 1 to 1000: it reads as 1"},
        {"level0", "MonoBehaviour", "MaxSteps", 58, I32(100000),
         "in object 58, field MaxSteps, the value 100000, which is none of its values 10 to 1000: it reads as 40"},
        // A world's template, taken up by the slope after it woke.
        {"sharedassets1.assets", "MonoBehaviour", "MaxSteps", 1640, I32(100000),
         "in object 1640, field MaxSteps, the value 100000, which is none of its values 10 to 1000: it reads as 40"},
        {"mainData", "TimeManager", "Fixed Timestep", 0, F32(0.0001f),
         ", field Maximum Allowed Timestep, the value 0.333333, which is none of its values 0.0001 to 0.1: it reads "
         "as 0.1"},
    };
    const std::vector<ProgramRun> runs = PlayDamaged(cases, 300);
    ExpectEachNamedOnce(cases, runs);
}

// A game object whose stored list of components names none in its first
// entry is repaired (its transform attached again) and named as damage of
// its file; a reference its script needs that names none (a coin spawner
// without its coin, whose script throws once a run starts, or a front-end
// script's part) is named with the field as the file is read, and the run's
// last line names that, not the exception it leads to. So is a group's
// default of no item where the game needs its selection.
TEST_F(DamagedFields, RepairedLinksAndANeededReferenceOfNoneAreNamedAndTheRunEndsWithStatusThree)
{
    const std::vector<FieldDamage> cases = {
        {"mainData", "GameObject", "m_Component.Array[0].second.m_PathID", 36, I64(0),
         "the file 'mainData' has in object 36, field m_Component, links its object cannot hold (Failed to load component "
         "(Transform)! Removing it!)"},
        // A component's owner link lost: the component's field is named, not
        // the list of the game object that holds it.
        {"mainData", "Camera", "m_GameObject.m_PathID", 35, I64(0),
         "the file 'mainData' has in object 35, field m_GameObject, links its object cannot hold (Component (Camera) has a "
         "broken GameObject reference. Fixing!)"},
        {"level0", "MonoBehaviour", "CoinPrefab.m_PathID", 130, I64(0),
         "the file 'level0' has in object 130, field CoinPrefab, no object, where its script needs one: it reads as null"},
        // Front-end scripts: the boot intro's mover, the lives row's camera,
        // and a gift popup's first counter (a field of a popup's field list).
        {"mainData", "MonoBehaviour", "Mover.m_PathID", 42, I64(0),
         "the file 'mainData' has in object 42, field Mover, no object, where its script needs one: it reads as null"},
        {"level0", "MonoBehaviour", "hudCamera.m_PathID", 214, I64(0),
         "the file 'level0' has in object 214, field hudCamera, no object, where its script needs one: it reads as null"},
        {"sharedassets1.assets", "MonoBehaviour", "CounterA.m_PathID", 914, I64(0),
         "the file 'sharedassets1.assets' has in object 914, field CounterA, no object, where its script needs one: it "
         "reads as null"},
        // An element of a list each of whose elements is used: a world's
        // slope templates, which the world hands to its slope.
        {"sharedassets1.assets", "MonoBehaviour", "Slope0Templates.Array[3].m_PathID", 1631, I64(0),
         "the file 'sharedassets1.assets' has in object 1631, field Slope0Templates.Array[3], no object, where its script needs "
         "one: it reads as null"},
        // The first of a list's elements, named as itself, not as the list's
        // last element, where the reader stands when the list is checked.
        {"level0", "MonoBehaviour", "GoalPool.Array[0].m_PathID", 107, I64(0),
         "the file 'level0' has in object 107, field GoalPool.Array[0], no object, where its script needs one: it reads "
         "as null"},
        // An item group's item, used as it is: it threw later, named only as
        // an exception.
        {"level0", "MonoBehaviour", "Groups.Array[0].Items.Array[0].m_PathID", 110, I64(0),
         "the file 'level0' has in object 110, field Groups.Array[0].Items.Array[0], no object, where its script needs one: "
         "it reads as null"},
        // The mission manager's goal panel and progress effect, and the game
        // controller's second pulse button, whose panel the title shows
        // whether it pulses or not: each threw later, named only as an
        // exception.
        {"level0", "MonoBehaviour", "PanelPrefab.m_PathID", 107, I64(0),
         "the file 'level0' has in object 107, field PanelPrefab, no object, where its script needs one: it reads as "
         "null"},
        {"level0", "MonoBehaviour", "EffectPrefab.m_PathID", 107, I64(0),
         "the file 'level0' has in object 107, field EffectPrefab, no object, where its script needs one: it reads as "
         "null"},
        {"level0", "MonoBehaviour", "pulseButtonB.m_PathID", 267, I64(0),
         "the file 'level0' has in object 267, field pulseButtonB, no object, where its script needs one: it reads as "
         "null"},
        // A group's default of no item (which the group allows) where the
        // game needs the group's selection: the worlds group's, whose run
        // waited at its start with status 0, and the characters group's,
        // whose run start threw.
        {"level0", "MonoBehaviour", "Groups.Array[0].DefaultIndex", 110, I32(-1),
         "the file 'level0' has in object 110, field Groups.Array[0].DefaultIndex, the value -1, which names none of the "
         "group's items, where the title is built in the world it names: the game waits at its start"},
        {"level0", "MonoBehaviour", "Groups.Array[1].DefaultIndex", 110, I32(-1),
         "the file 'level0' has in object 110, field Groups.Array[1].DefaultIndex, the value -1, which names none of the "
         "group's items, where a run starts with the character it names: the run has none to start with"},
    };
    const std::vector<ProgramRun> runs = PlayDamaged(cases, 1200);
    ExpectEachNamedOnce(cases, runs);
    ASSERT_EQ(runs.size(), cases.size());
    const std::string last = LastLine(runs[2].output);
    EXPECT_NE(last.find("field CoinPrefab, no object"), std::string::npos) << last;
}

// The boot scene's scripts dead: one byte of the scripts' type tree renames
// their class name's field (each script then names no class, and no
// behaviour of the boot scene runs), and every behaviour of the boot scene
// disabled (each wakes, none starts, no file says it is damaged). Either run
// never reaches the game's first state: it ends with status 3 and says so,
// the first with the field and the behaviours named.
TEST_F(DamagedFields, ABootSceneWhoseScriptsNeverStartEndsWithStatusThreeAndSaysSo)
{
    const fs::path renamed = m_Root / "renamed" / "Data";
    const fs::path disabled = m_Root / "disabled" / "Data";
    for (const fs::path& data : {renamed, disabled})
    {
        fs::create_directories(data.parent_path());
        fs::copy(m_Data, data, fs::copy_options::recursive);
    }
    std::string bytes = ReadBytes(renamed / "mainData");
    // The scripts' type tree is the first to name the field.
    const size_t at = bytes.find(std::string("\0m_ClassName\0", 13));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2] = '\x89';
    WriteBytes(renamed / "mainData", bytes);
    bytes = ReadBytes(disabled / "mainData");
    size_t behaviours = 0;
    for (const std::vector<std::string>& row : Listing("mainData"))
        if (row[5] == "MonoBehaviour" && row[6] == "m_Enabled")
        {
            bytes[size_t(std::stoull(row[0]))] = '\0';
            ++behaviours;
        }
    ASSERT_EQ(behaviours, 5u);
    WriteBytes(disabled / "mainData", bytes);
    DrawNoPixels();
    const auto play = [&](const fs::path& data) {
        return RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(data) + " --data-home " +
                          ShellQuote(data.parent_path() / "home") + " " + SmallScreen() +
                          " --virtual-time --seed 1 --input-script " + ShellQuote(QUARN_DEFAULT_INPUT_SCRIPT) +
                          " --frames 300");
    };
    const ProgramRun renamedRun = play(renamed);
    const ProgramRun disabledRun = play(disabled);
    for (const ProgramRun* run : {&renamedRun, &disabledRun})
    {
        EXPECT_EQ(run->status, 3) << run->output;
        EXPECT_EQ(run->output.find("Report: state "), std::string::npos) << run->output;
        EXPECT_NE(run->output.find("quarn-player: the run's data is damaged: its game never started: none of the 5 script "
                                   "behaviours of its scenes started in 300 frames\n"),
                  std::string::npos)
            << run->output;
    }
    EXPECT_EQ(LastLine(renamedRun.output).rfind("quarn-player: the run's data is damaged: the file 'mainData' has in object "
                                                "28, field m_ClassName, no place in its stored layout",
                                                0),
              0u)
        << renamedRun.output;
    EXPECT_NE(renamedRun.output.find("The file 'mainData' has in object 42, field m_Script, the script 'BootIntro' (object "
                                     "28 of 'mainData'), which names no class: the behaviour runs no script"),
              std::string::npos)
        << renamedRun.output;
    EXPECT_EQ(LastLine(disabledRun.output).rfind("quarn-player: the run's data is damaged: its game never started", 0), 0u)
        << disabledRun.output;
}

// The boot scene's report set to follow the game controller (a stored bool
// of 1, or of 255, which is damage and reads as the default), in a scene that has
// no controller: the run plays on to its frames, its reports asking for the
// controller find none.
TEST_F(DamagedFields, TheBootScenesReportSetToFollowTheControllerPlaysOn)
{
    const std::vector<FieldDamage> cases = {
        {"mainData", "MonoBehaviour", "followController", 54, std::string(1, '\x01'), ""},
        {"mainData", "MonoBehaviour", "followController", 54, std::string(1, '\xff'), ""},
    };
    const std::vector<ProgramRun> runs = PlayDamaged(cases, 300);
    ASSERT_EQ(runs.size(), cases.size());
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].status, i == 0 ? 0 : 3) << runs[i].output;
        EXPECT_NE(runs[i].output.find("Report: scene \"Slope\" started"), std::string::npos) << runs[i].output;
    }
}

} // namespace damageddata
