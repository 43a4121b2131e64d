#pragma once
#include "scene/NamedObject.h"
#include "serialize/ObjectTransfers.h"
#include <string>

// An asset that holds text: its script text and a path name stored with it.
// Script assets and shaders derive from it and keep their source text here.
class TextAsset : public NamedObject
{
    QUARN_DECLARE_OBJECT(TextAsset, NamedObject)
public:
    // Both strings start empty.
    TextAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~TextAsset() override {}

    // Replaces the text and answers true; the flag is for derived classes.
    virtual bool SetScriptText(const std::string& text, bool flag);
    bool SetScriptText(const std::string& text) { return SetScriptText(text, false); }
    // A string of the asset's own: a plain text asset answers a shared empty
    // string, derived classes a field of theirs.
    virtual const std::string& GetAuxiliaryString() const;

    // Replaces the text (the shader stores its source with it).
    void SetScript(const std::string& text) { m_Script = text; }
    const std::string& GetScriptText() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& pathName) { m_PathName = pathName; }

    // After the name: "m_Script" and "m_PathName", each a "string" followed
    // by an alignment to 4 bytes.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    // Only the name part: the text belongs to the text asset's own transfer,
    // which classes that store other fields in its place leave out.
    template<class TransferFunction>
    void TransferNameOnly(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    std::string m_PathName;
    std::string m_Script;
};

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", 0x4000001);
    transfer.Align();
    transfer.Transfer(m_PathName, "m_PathName", 0x1);
    transfer.Align();
}
