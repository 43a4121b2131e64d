#pragma once
// Our procedural-texture kit: a linker that joins packaged graphs into linked
// data holding just the outputs asked for, and rendering handles over linked
// data that describe its inputs. Every call answers a status, 0 for success.
// The kit renders no images. This library includes no engine header.
//
// Package ("QSBP"), little-endian:
//   "QSBP", u32 version 1, u32 graph count, then per graph:
//   string name, u32 input count, inputs (u32 UID, u32 kind, string name),
//   u32 output count, outputs (u32 UID, string name).
//   A string is a u32 byte count and the bytes.
// Linked data ("QSBL"), little-endian:
//   "QSBL", u32 total byte count (the header included), u32 input count,
//   inputs (u32 UID, u32 kind), u32 output count, outputs (u32 UID, u32 format
//   code, u32 mip count, u32 source flag, 68-byte shuffle record).
// Every reader checks each count against the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Statuses.
enum : int
{
    Substance_Error_None = 0,
    Substance_Error_InvalidParam = 1,
    Substance_Error_BadData = 2,
    Substance_Error_UnknownUID = 3,
    Substance_Error_NothingToLink = 4,
    Substance_Error_BadVersion = 5,
};

enum : unsigned
{
    Substance_Linker_Callback_UIDCollision = 4,
    Substance_Linker_Select_Select = 1,
    Substance_Linker_Select_UnselectAll = 2,
    Substance_Linker_UIDCollision_Output = 0,
    Substance_Linker_UIDCollision_Input = 1,
    Substance_Linker_API_Version = 65537,
};

struct SubstanceLinkerContext;
struct SubstanceLinkerHandle;
struct SubstanceHandle;
// The device images would be rendered on; the kit only passes it along.
struct SubstanceDevice;

// (first argument: the handle, unused by callers), kind, old UID, new UID.
typedef void (*SubstanceLinkerUIDCollisionCallback)(SubstanceLinkerHandle* handle, unsigned kind, unsigned oldUID,
                                                    unsigned newUID);

// One destination channel of a shuffled output.
struct SubstanceChannelShuffle
{
    uint32_t sourceUID;
    uint32_t sourceChannel; // 0 red, 1 green, 2 blue, 3 alpha
    float levelMin;
    float levelMax;
};
// 68 bytes: four channels, then the byte that turns the levels on.
struct SubstanceOutputShuffle
{
    SubstanceChannelShuffle channels[4];
    uint8_t useLevels;
    uint8_t padding[3];
};
static_assert(sizeof(SubstanceOutputShuffle) == 68, "the shuffle record is 68 bytes");

// One input of a rendering handle.
struct SubstanceInputDesc
{
    uint32_t inputId; // the input's UID in the linked data
    uint32_t inputType;
};

int substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned apiVersion, unsigned engineID);
int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, unsigned type, void* callback);
int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context);
// Parses the package; its UIDs that are already taken in this handle (a
// package pushed again) get new ones, each reported through the collision
// callback.
int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* data, size_t byteCount);
int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, unsigned type, unsigned uid);
// A new output whose channels come from existing outputs.
int substanceLinkerHandleCreateOutput(SubstanceLinkerHandle* handle, unsigned* outUID, unsigned format,
                                      unsigned mipCount, unsigned mode, const SubstanceOutputShuffle* shuffle);
// The input becomes the constant and is no input of the linked data.
int substanceLinkerHandleFixInput(SubstanceLinkerHandle* handle, unsigned uid, const int values[4]);
// The linked data (owned by the handle until the next link or release):
// every unfixed input, the selected outputs and the created ones.
int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** data, size_t* byteCount);
int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle);
int substanceLinkerContextRelease(SubstanceLinkerContext* context);
// byteCount 0: the size is taken from the data's header (data the linker
// wrote and the engine kept).
int substanceHandleInit(SubstanceHandle** handle, SubstanceDevice* device, const void* data, size_t byteCount,
                        const void* options);
int substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned index, SubstanceInputDesc* desc);
int substanceHandleRelease(SubstanceHandle* handle);

// Builds package bytes in the format above (for the asset tools and tests).
struct SubstancePackageGraph
{
    struct Input
    {
        uint32_t uid;
        uint32_t kind;
        std::string name;
    };
    struct Output
    {
        uint32_t uid;
        std::string name;
    };
    std::string name;
    std::vector<Input> inputs;
    std::vector<Output> outputs;
};
std::vector<uint8_t> substanceWritePackage(const std::vector<SubstancePackageGraph>& graphs);
// Reads package bytes; false for malformed data.
bool substanceReadPackage(const void* data, size_t byteCount, std::vector<SubstancePackageGraph>& graphs);
