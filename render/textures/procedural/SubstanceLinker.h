#pragma once
#include "platform/substance/Substance.h"
#include <vector>

class ProceduralMaterial;
class ProceduralTexture;
struct SubstanceGenerationRecord;
struct SubstanceInput;

// The kit's entry points as the engine calls them. They start as the kit's
// own functions; a test may put wrappers in their place (and must restore
// them).
struct SubstanceKitCalls
{
    int (*linkerContextInit)(SubstanceLinkerContext**, unsigned, unsigned) = substanceLinkerContextInit;
    int (*linkerContextSetCallback)(SubstanceLinkerContext*, unsigned, void*) = substanceLinkerContextSetCallback;
    int (*linkerHandleInit)(SubstanceLinkerHandle**, SubstanceLinkerContext*) = substanceLinkerHandleInit;
    int (*linkerHandlePushAssemblyMemory)(SubstanceLinkerHandle*, const void*, size_t) =
        substanceLinkerHandlePushAssemblyMemory;
    int (*linkerHandleSelectOutputs)(SubstanceLinkerHandle*, unsigned, unsigned) = substanceLinkerHandleSelectOutputs;
    int (*linkerHandleCreateOutput)(SubstanceLinkerHandle*, unsigned*, unsigned, unsigned, unsigned,
                                    const SubstanceOutputShuffle*) = substanceLinkerHandleCreateOutput;
    int (*linkerHandleFixInput)(SubstanceLinkerHandle*, unsigned, const int*) = substanceLinkerHandleFixInput;
    int (*linkerHandleLink)(SubstanceLinkerHandle*, const void**, size_t*) = substanceLinkerHandleLink;
    int (*linkerHandleRelease)(SubstanceLinkerHandle*) = substanceLinkerHandleRelease;
    int (*linkerContextRelease)(SubstanceLinkerContext*) = substanceLinkerContextRelease;
    int (*handleInit)(SubstanceHandle**, SubstanceDevice*, const void*, size_t, const void*) = substanceHandleInit;
    int (*handleGetInputDesc)(SubstanceHandle*, unsigned, SubstanceInputDesc*) = substanceHandleGetInputDesc;
    int (*handleRelease)(SubstanceHandle*) = substanceHandleRelease;
};
SubstanceKitCalls& GetSubstanceKitCalls();

// The kit's format code for an output's texture format.
unsigned SubstanceFormatCode(int textureFormat);

// Links the materials (broken ones and loading behaviour 3 skipped) into one
// piece of linked data with one rendering handle shared by all that link
// well. Calls never overlap: they are serialised by a lock of their own.
void PackSubstances(const std::vector<ProceduralMaterial*>& materials);
// Builds each output's shuffled output in the linker; 0 or the kit's status.
int ShuffleOutputs(SubstanceLinkerHandle* handle, const std::vector<ProceduralTexture*>& outputs,
                   std::vector<SubstanceInput>& inputs);
// The linker's UID-collision callback, for the material being packed.
void OnSubstanceUIDCollision(SubstanceLinkerHandle* handle, unsigned kind, unsigned oldUID, unsigned newUID);
// Drops one material's share of the record; the last share releases the
// handle, the linked data the record owns, and the record.
void ReleaseGenerationRecord(SubstanceGenerationRecord* record);
// Reloads every procedural material's textures after a texture-settings
// change: waits for the system, unloads and re-uploads or regenerates.
void ReloadAllProceduralMaterials(bool unload, bool upload);
