#pragma once
#include "core/memory/LabelledAllocator.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/ChannelBindings.h"
#include "render/shaders/lumaform/PropertyDeclaration.h"
#include "render/shaders/lumaform/StateValue.h"
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The parse tree of one shader text: what the grammar's actions build and the
// shader build turns into the run-time shader. Render states are still written
// as values that may name a shader property.

template<class T>
using ParsedVector = std::vector<T, LabelledAllocator<T>>;
// Tag-name identifier -> tag-value identifier (shader tag registry).
typedef std::map<int, int, std::less<int>, LabelledAllocator<std::pair<const int, int>>> ParsedTagMap;

template<class T>
ParsedVector<T> MakeParsedVector()
{
    return ParsedVector<T>(LabelledAllocator<T>(kMemShader));
}
inline ParsedTagMap MakeParsedTagMap()
{
    return ParsedTagMap(LabelledAllocator<std::pair<const int, int>>(kMemShader));
}

// The render-state block of a Category, SubShader or Pass level.
struct ParsedState
{
    std::string name;
    Lumaform::StateValue zTest;
    Lumaform::StateValue zWrite;
    Lumaform::StateValue alphaTest;
    Lumaform::StateValue alphaTestRef;
    Lumaform::StateValue shininess;
    Lumaform::StateValue cullMode;
    Lumaform::StateValue offsetFactor;
    Lumaform::StateValue offsetUnits;
    bool lighting = false;
    Lumaform::StateValue alphaToMask;
    Lumaform::StateValue srcBlend;
    Lumaform::StateValue destBlend;
    Lumaform::StateValue srcBlendAlpha;
    Lumaform::StateValue destBlendAlpha;
    Lumaform::StateValue blendOp;
    Lumaform::StateValue blendOpAlpha;
    Lumaform::StateValue colorMask;
    Lumaform::StateVector color;
    Lumaform::StateVector diffuse;
    Lumaform::StateVector ambient;
    Lumaform::StateVector specular;
    Lumaform::StateVector emission;
    bool separateSpecular = false;
    // Stencil operation sets: pass, fail, depth-fail, comparison.
    Lumaform::StateValue stencilOp[4];
    Lumaform::StateValue stencilOpFront[4];
    Lumaform::StateValue stencilOpBack[4];
    Lumaform::StateValue stencilReadMask;
    Lumaform::StateValue stencilWriteMask;
    Lumaform::StateValue stencilRef;
    Lumaform::StateValue fogStart;
    Lumaform::StateValue fogEnd;
    Lumaform::StateValue fogDensity;
    Lumaform::StateVector fogColor;
    int32_t fogMode = 0;
    int32_t gpuProgramID = 0;
    int32_t colorMaterial = 0;
    ChannelBindings channels;
    ParsedTagMap tags = MakeParsedTagMap();
    int32_t lod = 0;
};
enum { kStencilPass = 0, kStencilFail = 1, kStencilZFail = 2, kStencilComp = 3 };

// One SetTexture of a pass.
struct ParsedTextureStage
{
    FastPropertyName texture;
    uint32_t colorCombiner = 0x01010000;
    uint32_t alphaCombiner = 0x01050004;
    Lumaform::StateVector constantColor;
    bool hasConstantColor = false;
    bool usesLightmapMatrix = false;
};

// One sub-program variant of a Program block.
struct ParsedSubProgram
{
    struct ValueParam
    {
        std::string name;
        int32_t type, index, dimension;
    };
    struct MatrixParam
    {
        std::string name;
        int32_t type, index, rowCount;
    };
    struct TextureParam
    {
        std::string name;
        int32_t textureIndex, samplerIndex, dimension;
    };
    struct Buffer
    {
        std::string name;
        int32_t index;
    };
    struct ConstantBuffer
    {
        std::string name;
        ParsedVector<MatrixParam> matrixParams = MakeParsedVector<MatrixParam>();
        ParsedVector<ValueParam> valueParams = MakeParsedVector<ValueParam>();
        int32_t size = 0;
    };
    struct ConstantBufferBinding
    {
        std::string name;
        int32_t bindIndex;
    };

    std::string source;
    ChannelBindings channels;
    ShaderKeywordSet keywords;
    ParsedVector<ValueParam> valueParams = MakeParsedVector<ValueParam>();
    ParsedVector<MatrixParam> matrixParams = MakeParsedVector<MatrixParam>();
    ParsedVector<TextureParam> textureParams = MakeParsedVector<TextureParam>();
    ParsedVector<Buffer> buffers = MakeParsedVector<Buffer>();
    ParsedVector<ConstantBuffer> constantBuffers = MakeParsedVector<ConstantBuffer>();
    ParsedVector<ConstantBufferBinding> constantBufferBindings = MakeParsedVector<ConstantBufferBinding>();

    ParsedSubProgram()
    {
        valueParams.reserve(8);
        matrixParams.reserve(4);
        textureParams.reserve(4);
    }
};
// The sub-programs of one Program block, owned.
typedef ParsedVector<ParsedSubProgram*> ParsedSubProgramList;
// Deletes the list and its sub-programs (nothing for null).
void DeleteParsedSubProgramList(ParsedSubProgramList* list);

enum { kParsedProgramSlotCount = 6 };  // none, vertex, fragment, geometry, hull, domain

namespace Lumaform
{
class ParserBasePass
{
public:
    enum Kind { kNormalPass = 0, kUsePass = 1, kGrabPass = 2 };
    explicit ParserBasePass(int kind_) : kind(kind_) {}
    virtual ~ParserBasePass() {}
    ParserBasePass(const ParserBasePass&) = delete;
    ParserBasePass& operator=(const ParserBasePass&) = delete;

    int32_t kind;
};

class ParserPass : public ParserBasePass
{
public:
    explicit ParserPass(const ParsedState& state_);
    ~ParserPass() override;

    ParsedState state;
    ParsedVector<ParsedTextureStage> stages = MakeParsedVector<ParsedTextureStage>();
    ParsedSubProgramList* programs[kParsedProgramSlotCount] = {};
};

class ParserUsePass : public ParserBasePass
{
public:
    explicit ParserUsePass(const char* name_) : ParserBasePass(kUsePass), name(name_) {}
    std::string name;  // "shader name/PASS NAME"
};

class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kGrabPass) {}
    std::string name;         // upper-cased
    std::string textureName;  // empty when none
    ParsedTagMap tags = MakeParsedTagMap();
};
}  // namespace Lumaform

struct ParsedSubShader
{
    ParsedVector<Lumaform::ParserBasePass*> passes = MakeParsedVector<Lumaform::ParserBasePass*>();
    ParsedTagMap tags = MakeParsedTagMap();
    int32_t lod = 0;

    ParsedSubShader() = default;
    ~ParsedSubShader();
    ParsedSubShader(const ParsedSubShader&) = delete;
    ParsedSubShader& operator=(const ParsedSubShader&) = delete;
};

struct ParsedShader
{
    typedef std::pair<std::string, std::string> Dependency;

    ParsedVector<PropertyDeclaration> properties = MakeParsedVector<PropertyDeclaration>();
    ParsedVector<ParsedSubShader*> subShaders = MakeParsedVector<ParsedSubShader*>();
    std::string name;
    std::string customEditor;
    std::string fallback;
    ParsedVector<Dependency> dependencies = MakeParsedVector<Dependency>();
    bool fallbackOff = false;

    ParsedShader() = default;
    ~ParsedShader();
    ParsedShader(const ParsedShader&) = delete;
    ParsedShader& operator=(const ParsedShader&) = delete;
};

// Writes the state every parse starts from.
void LumaformSetDefaultState(ParsedState& state);

// The process-wide state stack: the bottom is the parse's default state, the
// top the current state that statements write into.
void LumaformPushStateCopy();
void LumaformPopState();
ParsedState& LumaformCurrentState();
void LumaformPushState(ParsedState* state);
ParsedState* LumaformPopStateNoDelete();
int LumaformStateDepth();
void LumaformClearStateStack();
// Creation and destruction of the stack with the parser unit.
void CreateLumaformStateStack();
void DestroyLumaformStateStack();

// Inserts the entries of a Tags block into a tag map; a name already present
// keeps its value.
void MergeParsedTags(ParsedTagMap& into, const ParsedTagMap& block);
