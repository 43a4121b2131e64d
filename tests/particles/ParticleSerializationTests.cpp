/*
 * Exercises how a particle system is stored: whole-object images, serialized files, type trees and
 * reference remapping. The usual path fills a system, writes it to an image in native or swapped
 * byte order, reads that into a fresh system through one of three readers, and compares fields or
 * a second image. Reading clamps stored values and marks the analytic path as invalidated, while
 * writing clamps the source object only after its bytes are out, so the order of writes and checks
 * matters. The log and the data fault record are shared state, which tests empty before counting
 * what a read reports.
 */
#include "ParticleSystemTestSupport.h"
#include "particles/ClampVelocityModule.h"
#include "particles/ColorBySpeedModule.h"
#include "particles/ColorModule.h"
#include "particles/ExternalForcesModule.h"
#include "particles/RotationBySpeedModule.h"
#include "particles/RotationModule.h"
#include "particles/SizeBySpeedModule.h"
#include "particles/SizeModule.h"
#include "particles/UVModule.h"
#include "particles/VelocityModule.h"
#include "files/AsyncReadManager.h"
#include "files/FileSystem.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/DataFaults.h"
#include "serialize/ObjectImage.h"
#include "serialize/SerializedFile.h"
#include "serialize/SerializedFileWriter.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include "tests/support/FileDataRead.h"
#include "tests/support/FuzzTransfer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

using namespace particletest;

namespace
{
typedef std::vector<uint8_t> Bytes;

// Takes a non-const system because a write is not neutral: it stores the values as held and then
// clamps the object. A second image of the same system can therefore differ from the first. Flags
// of 0 give native byte order and kTransferSwapEndianess gives the swapped one.
Bytes WriteImage(ParticleSystem& system, uint32_t flags)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(system, image, flags);
    return Bytes(image.begin(), image.end());
}

// Formats this one node without visiting its children; depth only sets the indent, two spaces per
// level. The game object reference, for example, gives "PPtr<GameObject> m_GameObject 12 0x10041":
// type, name, byte size, then the flags in hex.
std::string Dump(const TypeTreeCursor& node, int depth = 0)
{
    std::ostringstream out;
    out << std::string(size_t(depth) * 2, ' ') << node.Type() << " " << node.Name() << " " << node.ByteSize() << " 0x"
        << std::hex << node.MetaFlags() << std::dec << "\n";
    return out.str();
}

// Every module enabled and every module holding a value off its default.
void Rich(ParticleSystem& system)
{
    // Values set here have to lie inside the ranges that loading enforces. The round trip compares
    // an image written before any clamp with one written from the loaded system, so an
    // out-of-range value, such as a dampen of 2 that loads as 1, would make the two differ.
    ParticleSystemState& state = system.GetState();
    state.lengthInSec = 7.5f;
    state.startDelay = 0.25f;
    state.speed = 1.5f;
    state.randomSeed = 12345u;
    state.looping = false;
    state.prewarm = true;
    state.playOnAwake = false;
    state.moveWithTransform = false;
    system.GetInitialModule().startSpeed.scalar = 3.25f;
    system.GetShapeModule().radius = 2.5f;
    system.GetEmissionModule().rate.scalar = 42.0f;
    system.GetSizeModule().curve.scalar = 0.5f;
    system.GetRotationModule().curve.scalar = 0.75f;
    system.GetUVModule().frameOverTime.scalar = 0.125f;
    system.GetVelocityModule().x.scalar = 4.0f;
    system.GetForceModule().y.scalar = -2.0f;
    system.GetExternalForcesModule().multiplier = 3.0f;
    system.GetClampVelocityModule().x.scalar = 6.0f;
    system.GetSizeBySpeedModule().range = Vector2f(1.0f, 2.0f);
    system.GetRotationBySpeedModule().range = Vector2f(0.5f, 4.0f);
    system.GetColorBySpeedModule().range = Vector2f(0.25f, 3.0f);
    CollisionModule& collision = system.GetCollisionModule();
    collision.type = 1;
    collision.dampen = 0.5f;
    collision.bounce = 1.5f;
    collision.energyLossOnCollision = 0.25f;
    collision.minKillSpeed = 0.125f;
    collision.particleRadius = 0.5f;
    // The mask is not symmetric under a byte swap: reversed it would read 0xF0F0F000, so a reader
    // that forgets to swap it, or swaps it twice, shows up in the comparison.
    collision.collidesWith = 0x00F0F0F0u;
    collision.quality = 2;
    collision.voxelSize = 2.0f;
    collision.collisionMessages = true;
    // The list needs its explicit element type because the addresses have sixteen different class
    // types, from which a braced list cannot deduce a common base. A module left out of the list
    // would go through the round trip with whatever enabled state it has by default.
    for (ParticleSystemModule* module :
         std::initializer_list<ParticleSystemModule*>{&system.GetInitialModule(), &system.GetShapeModule(), &system.GetEmissionModule(),
                                                      &system.GetSizeModule(), &system.GetRotationModule(), &system.GetColorModule(),
                                                      &system.GetUVModule(), &system.GetVelocityModule(), &system.GetForceModule(),
                                                      &system.GetExternalForcesModule(), &system.GetClampVelocityModule(),
                                                      &system.GetSizeBySpeedModule(), &system.GetRotationBySpeedModule(),
                                                      &system.GetColorBySpeedModule(), &collision, &system.GetSubModule()})
        module->enabled = true;
}

// Records the references in the order the remap visits them; with
// writeBack each gets the next number from 1001 on.
struct RecordingFunctor : GenerateIDFunctor
{
    // The incoming IDs, before renumbering. A second pass without write-back therefore shows which
    // of the new numbers the object really kept.
    std::vector<int> seen;
    int next = 1001;
    int GenerateInstanceID(int instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        // The number advances on every visit, kept or not, so the n-th reference visited is
        // offered 1000 + n even when an earlier one refused its number.
        return next++;
    }
};

// The stored form of a system without "prewarm" and without any module.
struct PartialSystem
{
    // The defaults are the test data. A length of 0 and a speed of -1 are out of range and must
    // come back clamped, while a delay of 2 and a seed of 77 are valid and must come back
    // unchanged.
    PPtr<Quarn::GameObject> gameObject;
    float lengthInSec = 0.0f, startDelay = 2.0f, speed = -1.0f;
    uint32_t randomSeed = 77u;
    bool looping = false, playOnAwake = false, moveWithTransform = false;
    // Reports the type name of the real component, so the generated tree describes the data as a
    // ParticleSystem and not as this stand-alone struct.
    static const char* GetTypeString() { return "ParticleSystem"; }
    // The names have to equal those of the real system, since the safe read finds fields by name.
    // Leaving out "prewarm" moves "playOnAwake" and "moveWithTransform" one byte forward, so
    // reading by position would give wrong values.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(randomSeed, "randomSeed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(playOnAwake, "playOnAwake");
        transfer.Transfer(moveWithTransform, "moveWithTransform");
    }
};

class ParticleSerializationTest : public ParticleSystemTest
{
protected:
    // Every call produces another system, so tests also use it to obtain untouched defaults to
    // compare against.
    ParticleSystem& Fresh()
    {
        ParticleSystem* system = Produce<ParticleSystem>();
        Forget(system);
        return *system;
    }
    // Reads bytes into system: 0 streamed, 1 streamed byte-swapped, 2 safe
    // read against tree (native order).
    static void Read(ParticleSystem& system, int reader, const Bytes& bytes, const TypeTree& tree)
    {
        // The visitors below are handed a pointer to the cache reader, which in turn is built on
        // this copy. Both are declared at function scope so that they outlive whichever visitor
        // the branch creates.
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryCacheReader source(data);
        if (reader == 0)
        {
            StreamReadVisitor transfer(0, kMemTempAlloc);
            transfer.GetCachedReader().Init(&source, 0, data.size());
            system.VirtualTransferRead(transfer);
        }
        else if (reader == 1)
        {
            // Expects bytes written with the same swap flag; a native image given to this reader
            // would have its multi-byte values reversed.
            SwappedStreamReadVisitor transfer(kTransferSwapEndianess, kMemTempAlloc);
            transfer.GetCachedReader().Init(&source, 0, data.size());
            system.VirtualTransferSwappedRead(transfer);
        }
        else
        {
            // Only this branch uses the tree, which must describe exactly the bytes given. Callers
            // of the two streamed readers may pass an empty one.
            SafeReadVisitor transfer;
            transfer.Init(TypeTreeCursor(tree), 0, int64_t(data.size()), 0, kMemTempAlloc);
            transfer.GetCachedReader().Init(&source, 0, data.size());
            system.VirtualTransferSafeRead(transfer);
        }
    }
    static TypeTree TreeOf(ParticleSystem& system)
    {
        TypeTree tree;
        GenerateTypeTreeForObject(system, tree, 0);
        return tree;
    }
};

// Through serialized files in both byte orders, with and without type trees
// (streamed, byte-swapped and safe reads): the system read back writes the
// same bytes as the original.
TEST_F(ParticleSerializationTest, RoundTripsThroughSerializedFiles)
{
    // Remembers whether the file system was already there, so that the test removes at the end
    // only one that it created itself.
    const bool ownFileSystem = GetFileSystem() == nullptr;
    if (ownFileSystem)
        CreateFileSystem();
    CreateAsyncReadManager();
    TempFolder folder;
    ParticleSystem& system = Fresh();
    Rich(system);
    // The reference image is taken before the files are written and in native order. Every system
    // read back is written with the same flags, so one image serves for all four files whatever
    // their byte order.
    const Bytes native = WriteImage(system, 0);
    int count = 0;
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            options.typeTrees = typeTrees;
            SerializedFileWriter writer(options);
            ASSERT_TRUE(writer.AddObject(system, 4));
            // The counter keeps the paths apart: ps0 and ps1 are little-endian without and with
            // type trees, ps2 and ps3 big-endian without and with them.
            const std::string path = folder / ("ps" + std::to_string(count++));
            ASSERT_TRUE(writer.WriteToFile(path.c_str()));
            SerializedFileReader* reader = new SerializedFileReader();
            ASSERT_EQ(reader->InitializeRead(path.c_str(), ResourceImageGroup(), kSerializedFileCacheBlockSize, 0, 0, -1),
                      kSerializedFileLoadSuccess);
            ParticleSystem& back = Fresh();
            const TypeTree* stored = nullptr;
            bool differs = true;
            // Emptied just before the read so that the check below sees only messages from reading
            // this object.
            scenetest::ClearLog();
            // Asks for ID 4, the one the object was added under. The pointer to the stored tree
            // starts as null and is expected to be set only when the file carries type trees.
            ReadSerializedObject(*reader, 4, 0, false, stored, differs, back);
            // After the release the tree pointer is only compared with null and not followed,
            // since the reader it came from has been given up.
            reader->Release();
            EXPECT_TRUE(scenetest::TakeLog().empty());
            EXPECT_EQ(stored != nullptr, typeTrees);
            EXPECT_EQ(WriteImage(back, 0), native) << bigEndian << " " << typeTrees;
            EXPECT_EQ(back.GetCollisionModule().collidesWith, 0x00F0F0F0u);
            EXPECT_TRUE(back.GetSubModule().enabled);
            EXPECT_TRUE(back.GetState().prewarm);
        }
    // Taken down in the reverse order of creation: the read manager first, then the file system.
    DestroyAsyncReadManager();
    if (ownFileSystem)
        DestroyFileSystem();
}

// The remap visits the component, the shape mesh, the six planes and the six
// sub-emitter references, in stored order.
TEST_F(ParticleSerializationTest, RemapVisitsEveryReference)
{
    ParticleSystem& system = Fresh();
    RecordingFunctor assign;
    PPtrRemapVisitor write(assign, true);
    system.VirtualTransferRemap(write);
    // 1 game object + 1 mesh + 6 planes + 6 sub-emitters = 14, which are offered the numbers 1001
    // to 1014.
    ASSERT_EQ(assign.seen.size(), 14u);
    // A second functor with write-back off, so this pass reports the IDs now held without changing
    // them.
    RecordingFunctor check;
    PPtrRemapVisitor read(check, false);
    system.VirtualTransferRemap(read);
    // The component's game object comes first (the component keeps its own
    // object), then the module references as they were renumbered.
    std::vector<int> expected{0};
    // 1001 was offered to the game object reference, which still reads 0, so the kept numbers
    // start at 1002 with the mesh. The planes follow as 1003 to 1008 and the sub-emitters as 1009
    // to 1014.
    for (int id = 1002; id <= 1014; ++id)
        expected.push_back(id);
    EXPECT_EQ(check.seen, expected);
    SubModule& sub = system.GetSubModule();
    EXPECT_EQ(system.GetCollisionModule().plane0.GetInstanceID(), 1003);
    EXPECT_EQ(system.GetCollisionModule().plane5.GetInstanceID(), 1008);
    // Listed in stored order, each kind followed by its second slot, so that entry i must hold
    // 1009 + i. Swapping two fields in the transfer would break stored data and fails here.
    const int subIDs[] = {sub.subEmitterBirth.GetInstanceID(), sub.subEmitterBirth1.GetInstanceID(),
                          sub.subEmitterCollision.GetInstanceID(), sub.subEmitterCollision1.GetInstanceID(),
                          sub.subEmitterDeath.GetInstanceID(), sub.subEmitterDeath1.GetInstanceID()};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(subIDs[i], 1009 + i);
}

// The head of the tree: the component, the eight state fields directly
// under the root (20 bytes, no alignment after "moveWithTransform"), then
// the sixteen module nodes typed by their class.
TEST_F(ParticleSerializationTest, TypeTreeHeadMatchesTheDump)
{
    ParticleSystem& system = Fresh();
    const TypeTree tree = TreeOf(system);
    TypeTreeCursor root(tree);
    EXPECT_STREQ(root.Type(), "ParticleSystem");
    EXPECT_STREQ(root.Name(), "Base");
    std::string head;
    int stateBytes = 0;
    int index = 0;
    std::vector<std::string> modules;
    for (TypeTreeCursor c = root.FirstChild(); c.IsValid(); c = c.Next(), ++index)
    {
        // Child 0 is the game object reference, children 1 to 8 are the state fields, and
        // everything from 9 on is taken as a module. A state field added to the system shifts
        // these limits.
        if (index < 9)
            head += Dump(c);
        else
            modules.push_back(std::string(c.Type()) + " " + c.Name());
        if (index >= 1 && index < 9)
            stateBytes += c.ByteSize();
    }
    EXPECT_EQ(head, "PPtr<GameObject> m_GameObject 12 0x10041\n"
                    "float lengthInSec 4 0x0\n"
                    "float startDelay 4 0x0\n"
                    "float speed 4 0x0\n"
                    "unsigned int randomSeed 4 0x0\n"
                    "bool looping 1 0x0\n"
                    "bool prewarm 1 0x0\n"
                    "bool playOnAwake 1 0x0\n"
                    "bool moveWithTransform 1 0x0\n");
    // Four 4-byte values and four 1-byte flags: 16 + 4 = 20. Being a multiple of 4, the block
    // leaves the first module aligned without padding.
    EXPECT_EQ(stateBytes, 20);
    std::vector<std::string> expected;
    for (const char* name : {"InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule", "ColorModule",
                             "UVModule", "VelocityModule", "ForceModule", "ExternalForcesModule", "ClampVelocityModule",
                             "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule", "CollisionModule", "SubModule"})
        expected.push_back(std::string(name) + " " + name);
    EXPECT_EQ(modules, expected);
    // Each module begins with "enabled" and alignment to 4.
    const TypeTreeCursor enabled = root.FindChild("CollisionModule.enabled");
    ASSERT_TRUE(enabled.IsValid());
    EXPECT_NE(enabled.MetaFlags() & 0x4000u, 0u);
    // The layer mask is stored as a versioned node with the bits in a child, not as a plain
    // integer, so both levels are checked.
    const TypeTreeCursor mask = root.FindChild("CollisionModule.collidesWith");
    ASSERT_TRUE(mask.IsValid());
    EXPECT_STREQ(mask.Type(), "BitField");
    EXPECT_EQ(mask.GetNode().m_Version, 2);
    EXPECT_STREQ(mask.FirstChild().Name(), "m_Bits");
    EXPECT_STREQ(mask.FirstChild().Type(), "unsigned int");
    EXPECT_EQ(mask.FirstChild().MetaFlags(), 0x400001u);
    // Unlike "enabled", this flag must not ask for alignment; adding it would change the stored
    // layout.
    EXPECT_EQ(root.FindChild("CollisionModule.collisionMessages").MetaFlags() & 0x4000u, 0u);
    EXPECT_STREQ(root.FindChild("SubModule.subEmitterDeath1").Type(), "PPtr<ParticleSystem>");
}

// Stored values out of range are clamped by every reader; a write stores
// what the object held and clamps the object afterwards; reads recompute
// whether the analytic path is possible and mark it invalidated.
TEST_F(ParticleSerializationTest, ClampsHoldInEveryReadForm)
{
    struct Case
    {
        float lengthInSec, speed, dampen;
        float expectLength, expectSpeed, expectDampen;
    };
    // The first case sits below the minimum length, 0 becoming 0.1, with speed and dampen in range
    // and unchanged. The second passes the other limits: length 1e9 becomes 100000, speed -3
    // becomes 0 and dampen 2 becomes 1.
    const Case cases[] = {{0.0f, 1.0f, 0.5f, 0.1f, 1.0f, 0.5f}, {1e9f, -3.0f, 2.0f, 100000.0f, 0.0f, 1.0f}};
    for (const Case& c : cases)
    {
        ParticleSystem& source = Fresh();
        source.GetState().lengthInSec = c.lengthInSec;
        source.GetState().speed = c.speed;
        source.GetState().startDelay = -2.0f;
        source.GetCollisionModule().dampen = c.dampen;
        source.GetCollisionModule().particleRadius = 0.0f;
        // The native image has to be the first write. It is the one that holds the delay of -2
        // examined below, because this write also clamps the source.
        const Bytes native = WriteImage(source, 0);
        const Bytes swapped = WriteImage(source, kTransferSwapEndianess);
        // The write stored the values as they were and clamped the object.
        EXPECT_EQ(source.GetState().startDelay, 0.0f);
        EXPECT_EQ(source.GetState().lengthInSec, c.expectLength);
        float storedDelay = 0.0f;
        // The delay lies behind the 12-byte game object reference and the 4-byte length, at offset
        // 16.
        std::memcpy(&storedDelay, native.data() + 12 + 4, 4);
        EXPECT_EQ(storedDelay, -2.0f);
        const TypeTree tree = TreeOf(source);
        for (int reader : {0, 1, 2})
        {
            ParticleSystem& back = Fresh();
            // Cleared first, so that finding it set afterwards proves the read did it.
            back.GetRunState().proceduralInvalidated = false;
            Read(back, reader, reader == 1 ? swapped : native, tree);
            EXPECT_EQ(back.GetState().lengthInSec, c.expectLength) << reader;
            EXPECT_EQ(back.GetState().speed, c.expectSpeed) << reader;
            EXPECT_EQ(back.GetState().startDelay, 0.0f) << reader;
            EXPECT_EQ(back.GetCollisionModule().dampen, c.expectDampen) << reader;
            EXPECT_EQ(back.GetCollisionModule().particleRadius, 0.01f) << reader;
            EXPECT_TRUE(back.GetRunState().proceduralInvalidated) << reader;
            EXPECT_EQ(back.GetRunState().supportsProcedural, back.ComputeSupportsProcedural()) << reader;
        }
    }
}

// A module's curve whose scalar, used key value or state no particle can use
// is damage in every read form: named once with the module, the curve and
// the part, and the whole curve keeps its module's default. A value at the
// bound reads.
TEST_F(ParticleSerializationTest, AStoredCurveNoParticleCanUseIsDamageAndKeepsItsDefault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The selector takes any system, so one case can damage the curve in the source, find it again
    // in the system read back and fetch its default from a fresh one.
    struct Case
    {
        const char* field;  // null: the value reads
        std::function<MinMaxCurve&(ParticleSystem&)> curve;
        std::function<void(MinMaxCurve&)> damage;
    };
    const Case cases[] = {
        {"InitialModule.startSpeed.scalar", [](ParticleSystem& s) -> MinMaxCurve& { return s.GetInitialModule().startSpeed; },
         [](MinMaxCurve& c) { c.scalar = 3e38f; }},
        {"InitialModule.startRotation.scalar", [](ParticleSystem& s) -> MinMaxCurve& { return s.GetInitialModule().startRotation; },
         [](MinMaxCurve& c) { c.scalar = -1.5e6f; }},
        {"EmissionModule.rate.scalar", [](ParticleSystem& s) -> MinMaxCurve& { return s.GetEmissionModule().rate; },
         [&](MinMaxCurve& c) { c.scalar = nan; }},
        {"ClampVelocityModule.magnitude.scalar",
         [](ParticleSystem& s) -> MinMaxCurve& { return s.GetClampVelocityModule().magnitude; },
         [](MinMaxCurve& c) { c.scalar = std::numeric_limits<float>::infinity(); }},
        {"VelocityModule.x.maxCurve", [](ParticleSystem& s) -> MinMaxCurve& { return s.GetVelocityModule().x; },
         [](MinMaxCurve& c) {
             // The state has to make the curve count: under kMinMaxScalar the same bad key would
             // be ignored and the value would read, as the last case shows.
             c.minMaxState = kMinMaxCurve;
             c.maxCurve.GetKey(0).value = 1e30f;
         }},
        {"ForceModule.y.minCurve", [](ParticleSystem& s) -> MinMaxCurve& { return s.GetForceModule().y; },
         [](MinMaxCurve& c) {
             // With two constants the key values of both curves are used, so a bad key in the
             // minimum curve is enough to reject the whole value.
             c.minMaxState = kMinMaxTwoConstants;
             c.minCurve.GetKey(0).value = -1e9f;
         }},
        {"UVModule.frameOverTime.minMaxState", [](ParticleSystem& s) -> MinMaxCurve& { return s.GetUVModule().frameOverTime; },
         [](MinMaxCurve& c) { c.minMaxState = 9; }},
        // At the bound, and a huge key of a curve the state does not use.
        {nullptr, [](ParticleSystem& s) -> MinMaxCurve& { return s.GetSizeModule().curve; },
         [](MinMaxCurve& c) { c.scalar = 1e6f; }},
        {nullptr, [](ParticleSystem& s) -> MinMaxCurve& { return s.GetRotationModule().curve; },
         [](MinMaxCurve& c) {
             c.minMaxState = kMinMaxScalar;
             c.maxCurve.GetKey(0).value = 3e38f;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field != nullptr ? c.field : "reads");
        ParticleSystem& source = Fresh();
        c.damage(c.curve(source));
        // A copy and not a reference, because the writes that follow may change the source.
        const MinMaxCurve stored = c.curve(source);
        const Bytes native = WriteImage(source, 0);
        const Bytes swapped = WriteImage(source, kTransferSwapEndianess);
        const TypeTree tree = TreeOf(source);
        // The default comes from an untouched system, as it can differ from one curve to the next.
        const float fallback = c.curve(Fresh()).scalar;
        for (int reader : {0, 1, 2})
        {
            scenetest::ClearLog();
            ParticleSystem& back = Fresh();
            Read(back, reader, reader == 1 ? swapped : native, tree);
            const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
            const MinMaxCurve& read = c.curve(back);
            if (c.field == nullptr)
            {
                EXPECT_TRUE(log.empty()) << reader;
                EXPECT_EQ(read.scalar, stored.scalar) << reader;
                EXPECT_EQ(read.minMaxState, stored.minMaxState) << reader;
                continue;
            }
            ASSERT_EQ(log.size(), 1u) << reader;
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test; the wording after "is damaged: " is left open.
            EXPECT_EQ(log[0].message.rfind("A value read in field " + std::string(c.field) + " is damaged: ", 0), 0u)
                << log[0].message;
            // The curve falls back as a whole, not just in its bad part. For VelocityModule.x only
            // a key is damaged, yet the stored kMinMaxCurve state must also return to
            // kMinMaxScalar.
            EXPECT_EQ(read.scalar, fallback) << reader;
            EXPECT_EQ(read.minMaxState, kMinMaxScalar) << reader;
            EXPECT_EQ(read.maxCurve.GetKey(0).value, c.curve(Fresh()).maxCurve.GetKey(0).value) << reader;
        }
        if (c.field == nullptr)
            continue;
        // From a data file: the file, the object and the field, the file's
        // one fault.
        ResetDataFaults();
        // The same native bytes are read once more, now as if they came from a named file, which
        // is what makes the fault record name the file and the object.
        dynamic_array<uint8_t> image(kMemTempAlloc);
        image.assign(native.data(), native.data() + native.size());
        testsupport::ReadObjectAsFileData(Fresh(), image, 0, "sharedassets1.assets");
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault().rfind("the file 'sharedassets1.assets' has in object 0, field " + std::string(c.field) + ", ", 0),
                  0u)
            << GetFirstDataFault();
        // Log and fault record outlive the loop body, so both are emptied before the next case
        // counts its own.
        scenetest::ClearLog();
        ResetDataFaults();
    }
}

// A safe read of data lacking "prewarm" and every module keeps the current
// prewarm value and the module defaults, and still reads the other fields.
TEST_F(ParticleSerializationTest, SafeReadOfMissingFieldsKeepsCurrentValues)
{
    PartialSystem partial;
    const std::string bytes = fuzztransfer::Write(partial, false);
    const TypeTree tree = fuzztransfer::TreeOf(partial);
    ParticleSystem& system = Fresh();
    // Set before the read: the data holds no prewarm and no shape module, so these two values must
    // still be there afterwards.
    system.GetState().prewarm = true;
    system.GetShapeModule().radius = 9.0f;
    Read(system, 2, Bytes(bytes.begin(), bytes.end()), tree);
    EXPECT_TRUE(system.GetState().prewarm);
    // Clamping also applies to a partial read: the stored length of 0 becomes 0.1, and the stored
    // speed of -1 becomes 0 below.
    EXPECT_EQ(system.GetState().lengthInSec, 0.1f);
    EXPECT_EQ(system.GetState().startDelay, 2.0f);
    EXPECT_EQ(system.GetState().speed, 0.0f);
    EXPECT_EQ(system.GetState().randomSeed, 77u);
    EXPECT_FALSE(system.GetState().looping);
    EXPECT_FALSE(system.GetState().playOnAwake);
    EXPECT_FALSE(system.GetState().moveWithTransform);
    EXPECT_EQ(system.GetShapeModule().radius, 9.0f);
}

// AfterLoad of a loaded, active system accepts the analytic path again.
TEST_F(ParticleSerializationTest, AfterLoadClearsTheInvalidation)
{
    ParticleSystem& source = Fresh();
    const Bytes native = WriteImage(source, 0);
    // The read has to happen inside the callback, while the system is still being set up. The flag
    // is set there and must be cleared by the time MakeSystem returns. The streamed reader ignores
    // the tree, so an empty one will do.
    ParticleSystem& system = MakeSystem([&](ParticleSystem& s) {
        Read(s, 0, native, TypeTree());
        EXPECT_TRUE(s.GetRunState().proceduralInvalidated);
    });
    EXPECT_FALSE(system.GetRunState().proceduralInvalidated);
    EXPECT_EQ(system.GetRunState().supportsProcedural, system.ComputeSupportsProcedural());
}
} // namespace
