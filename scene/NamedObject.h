#pragma once
#include "core/utility/CommonString.h"
#include "scene/EditorExtension.h"
#include <string>

// Base of the assets that carry their own name: textures, meshes, materials,
// shaders, text assets, fonts, clips, bundles. The name is a CommonStringRef:
// a name equal to an entry of the common-string table refers to that entry,
// any other is a reference-counted heap copy.
class NamedObject : public EditorExtension
{
    QUARN_DECLARE_OBJECT(NamedObject, EditorExtension)
public:
    // The name starts empty.
    NamedObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~NamedObject() override {}

    const char* GetName() const override { return m_Name.c_str(); }
    // Assigns the text when it differs from the current name (byte
    // comparison); a heap copy goes under the object's own label. An equal
    // text changes nothing.
    void SetName(const char* name) override;

    // m_Name as a "string" (meta flags 0x1), then an alignment. A read name
    // is kept under the string label.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Assigns a name read from stored data.
    void SetNameFromStoredData(const char* name);

private:
    CommonStringRef m_Name;
};

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    std::string name = m_Name.c_str();
    transfer.Transfer(name, "m_Name", 0x1);
    transfer.Align();
    if (transfer.IsReading() && transfer.DidReadLastField())
        SetNameFromStoredData(name.c_str());
}
