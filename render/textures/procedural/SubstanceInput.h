#pragma once
#include "scene/PPtr.h"
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class Texture2D;

// An input's value: four numeric components and a texture (20 bytes).
struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};
static_assert(sizeof(SubstanceValue) == 20, "a queued value is 20 bytes");

// One allowed value of an enumeration input.
struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
        transfer.Align();
    }
};

// Kit input kinds.
enum SubstanceInputKind
{
    kSubstanceInputFloat1 = 0,
    kSubstanceInputFloat4 = 3,
    kSubstanceInputInteger1 = 4,
    kSubstanceInputImage = 5,
    kSubstanceInputInteger2 = 8,
    kSubstanceInputInteger4 = 10,
};

// Input flags.
enum
{
    kSubstanceInputChanged = 0x2,
    kSubstanceInputReadMark = 0x4,
    kSubstanceInputSendAgain = 0x8,
    kSubstanceInputClamp = 0x10,
};

// The numeric components of a kit input kind (none for images and kinds 6, 7).
int SubstanceInputComponentCount(int kind);
bool SubstanceInputIsInteger(int kind);
// A value truncated toward zero and held to the int range (NaN gives 0):
// stored ranges and values may lie outside what an int holds.
int SubstanceFloatToInt(float value);

// One input of a procedural graph with its current value.
struct SubstanceInput
{
    std::string name;
    std::string label;
    std::string group;
    int32_t type = 1; // 7 enumeration, 8 texture, others numeric
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t linkedUID = 0; // the UID inside the current linked data; not stored
    std::vector<std::string> componentLabels;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = kSubstanceInputSendAgain;
    std::set<uint32_t> alteredTexturesUID;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(label, "label");
        transfer.Align();
        transfer.Transfer(group, "group");
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
        // Whatever was stored, a loaded input is sent to the kit again.
        if (transfer.IsReading())
            flags = (flags & ~uint32_t(kSubstanceInputReadMark)) | kSubstanceInputSendAgain;
    }
};
