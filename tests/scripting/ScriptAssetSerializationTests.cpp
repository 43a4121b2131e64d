// Stored forms of text assets and script assets.
#include "ScriptingTestSupport.h"
#include "scene/ClassIDs.h"
#include "scripting/MonoScript.h"
#include "scripting/TextAsset.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"

using namespace stt;

namespace
{
typedef dynamic_array<uint8_t> Bytes;

// Runs the object's own write path into memory and returns the raw bytes, so tests can check
// offsets. The cached writer is ended before the bytes are returned, while the sink it writes to
// still exists.
template<class T>
Bytes WriteObject(T& object)
{
    Bytes bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteVisitor transfer(0);
    transfer.GetCachedWriter().Init(&sink);
    object.VirtualTransferWrite(transfer);
    transfer.GetCachedWriter().End();
    return bytes;
}

// The counterpart of WriteObject. It reads the bytes straight in the current layout, with no type
// tree, so it suits only data written by the same class layout.
template<class T>
void ReadObject(T& object, const Bytes& bytes)
{
    MemoryCacheReader source(bytes);
    StreamReadVisitorT<false> transfer(0, kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    object.VirtualTransferRead(transfer);
}

// The stored form of a script asset written before the assembly name was
// stored: class version 1 with "m_AssemblyIdentifier".
struct Version1Script
{
    std::string name = "Mover";
    int32_t order = 7;
    std::string className = "Mover";
    std::string namespaze = "Stored";
    std::string identifier;

    static const char* GetTypeString() { return "MonoScript"; }

    // The same function describes the layout to the type tree generator and writes the values, so
    // tree and bytes cannot drift apart. The strings are followed by an alignment step because
    // their length varies; the integer needs none.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name", 0x1);
        transfer.Align();
        transfer.SetVersion(1);
        transfer.Transfer(order, "m_ExecutionOrder");
        transfer.Transfer(className, "m_ClassName");
        transfer.Align();
        transfer.Transfer(namespaze, "m_Namespace");
        transfer.Align();
        transfer.Transfer(identifier, "m_AssemblyIdentifier");
        transfer.Align();
    }
};

using ScriptAssets = ScriptingTest;

TEST_F(ScriptAssets, TextAssetStoresTextAndPathAlignedToFourBytes)
{
    TextAsset* asset = static_cast<TextAsset*>(NewTestObject(ClassID::TextAsset));
    asset->SetName("ab");
    EXPECT_TRUE(asset->SetScriptText("hello"));
    asset->SetPathName("p");
    const Bytes bytes = WriteObject(*asset);
    // name 4+2(+2), text 4+5(+3), path 4+1(+3).
    ASSERT_EQ(bytes.size(), 8u + 12u + 8u);
    // The name fills bytes 0 to 7, so the text's length is at 8, low byte first, and its
    // characters are at 12 to 16. Three bytes of padding then lead to 20.
    EXPECT_EQ(bytes[8], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[12]), 5), "hello");
    EXPECT_EQ(bytes[20], 1) << "the path's length starts at the next 4-byte boundary";

    TextAsset* back = static_cast<TextAsset*>(NewTestObject(ClassID::TextAsset));
    ReadObject(*back, bytes);
    EXPECT_STREQ(back->GetName(), "ab");
    EXPECT_EQ(back->GetScriptText(), "hello");
    EXPECT_EQ(back->GetPathName(), "p");
    EXPECT_EQ(back->GetAuxiliaryString(), "");
    DestroyTestObject(asset);
    DestroyTestObject(back);
}

TEST_F(ScriptAssets, ScriptAssetRoundTripsItsClassIdentity)
{
    MonoScript* script = static_cast<MonoScript*>(NewTestObject(ClassID::MonoScript));
    script->SetName("Player");
    script->Init("ignored text", "Player", "Game", "Game.dll", true);
    script->SetExecutionOrder(-5);
    const Bytes bytes = WriteObject(*script);

    MonoScript* back = static_cast<MonoScript*>(NewTestObject(ClassID::MonoScript));
    ReadObject(*back, bytes);
    EXPECT_EQ(back->GetExecutionOrder(), -5);
    EXPECT_EQ(back->GetScriptClassName(), "Player");
    EXPECT_EQ(back->GetNameSpace(), "Game");
    EXPECT_EQ(back->GetAssemblyName(), "Game.dll");
    EXPECT_TRUE(back->IsEditorScript());
    EXPECT_EQ(back->GetScriptText(), "") << "the text is not part of a script's stored form";
    // The stored form holds names and not a class pointer, so the class is looked up from them in
    // this step, after the fields have been read.
    back->AfterLoad(0);
    EXPECT_EQ(back->GetClass(), ScriptingFindClass("", "Game", "Player"));
    DestroyTestObject(script);
    DestroyTestObject(back);
}

TEST_F(ScriptAssets, OldAssemblyIdentifiersAreUpgraded)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* namespaze;
    };
    // The two engine identifiers set the assembly and also replace the stored namespace. Any other
    // identifier is wrapped, so "Game" becomes "Assembly - Game.dll", and the namespace is kept.
    // The last case shows that the comparison is case-sensitive.
    const Case cases[] = {
        {"Quarn Engine Special", "QuarnEngine.dll", "QuarnEngine"},
        {"Quarn Editor Special", "QuarnEditor.dll", "QuarnEditor"},
        {"Game", "Assembly - Game.dll", "Stored"},
        {"quarn engine special", "Assembly - quarn engine special.dll", "Stored"},
    };
    for (const Case& c : cases)
    {
        Version1Script stored;
        stored.identifier = c.identifier;
        // The tree records the old field names and types. The safe read needs it to match stored
        // fields to current ones by name, since the bytes alone do not say what they hold.
        TypeTree tree;
        {
            TypeTreeGenerateVisitor generate(tree, 0);
            generate.Transfer(stored, "Base");
        }
        Bytes bytes(kMemTempAlloc);
        {
            // Written without WriteObject, because the old form is a plain struct and not an
            // engine object with virtual transfer methods.
            MemoryCacheWriter sink(bytes);
            StreamWriteVisitor write(0);
            write.GetCachedWriter().Init(&sink);
            write.Transfer(stored, "Base");
            write.GetCachedWriter().End();
        }
        MonoScript* script = static_cast<MonoScript*>(NewTestObject(ClassID::MonoScript));
        MemoryCacheReader source(bytes);
        SafeReadVisitor read;
        // The reader is given the old layout and the full byte count before its source is
        // attached; both are needed before the object's transfer runs.
        read.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), 0, kMemTempAlloc);
        read.GetCachedReader().Init(&source, 0, bytes.size());
        script->VirtualTransferSafeRead(read);
        EXPECT_EQ(script->GetAssemblyName(), c.assembly) << c.identifier;
        EXPECT_EQ(script->GetNameSpace(), c.namespaze) << c.identifier;
        EXPECT_EQ(script->GetExecutionOrder(), 7);
        // The full name is built from the upgraded namespace: the first case gives
        // "QuarnEngine.Mover", the third "Stored.Mover".
        EXPECT_EQ(script->GetFullName(), std::string(c.namespaze) + ".Mover");
        DestroyTestObject(script);
    }
}
} // namespace
