/* The syntax of the Lumaform shader language and what each statement stores
   in the parse tree. Actions run as productions are reduced, so everything
   happens in source order; the first syntax error ends the parse. */

%define api.pure full
%define api.prefix {lumaformyy}
%define api.token.prefix {TOK_}

%code requires {
#include "render/shaders/lumaform/ParsedShader.h"
#include <cstdint>

struct LumaformFloat4
{
    float v[4];
};
}

%code provides {
int LumaformScan(LUMAFORMYYSTYPE* value);
}

%code {
#include "core/math/FloatConversion.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/StringUtility.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/LumaformBuild.h"
#include "render/shaders/lumaform/LumaformParseState.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include <climits>
#include <cmath>
#include <cstring>

// The parser stack lives in the engine's allocator; it doubles from 200
// entries up to 10,000.
#define YYMALLOC(size) QUARN_MALLOC(kMemShader, (size))
#define YYFREE(ptr) LumaformGrammarFree(ptr)
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

#define lumaformyylex(value) LumaformScan(value)

namespace
{
void LumaformGrammarFree(void* ptr)
{
    if (ptr != nullptr)
        QUARN_FREE(kMemShader, ptr);
}

void lumaformyyerror(const char* message)
{
    LumaformReportParseError(message);
}

LumaformParseState& S() { return GetLumaformParseState(); }
ParsedState& Current() { return LumaformCurrentState(); }
int Line() { return GetLumaformParseState().line; }

void Warn(const std::string& message)
{
    S().errors->AddShaderError(message, Line(), true);
}

void Error(const std::string& message)
{
    S().errors->AddShaderError(message, Line(), false);
}

void FreeString(char* text)
{
    LumaformFreePoolString(text);
}

// A number truncated to int32; values outside the range saturate and NaN
// gives 0.
const int32_t kMaxConstantBufferSize = 0xFFFF & ~15;

int32_t ToInt(float number)
{
    return std::isnan(number) ? 0 : ClampedFloatToInt(number);
}

Lumaform::StateValue* NewValue(float value, int32_t name)
{
    return QuarnNew<Lumaform::StateValue>(kMemShader, value, name);
}

Lumaform::StateValue* NewNamedValue(char* name)
{
    FastPropertyName property;
    property.Init(name);
    FreeString(name);
    return NewValue(0.0f, property.index);
}

// Takes the value over into a state field and frees it.
void Take(Lumaform::StateValue& field, Lumaform::StateValue* value)
{
    field = *value;
    QuarnDelete(value, kMemShader);
}

void Take(Lumaform::StateVector& field, Lumaform::StateVector* value)
{
    field = *value;
    QuarnDelete(value, kMemShader);
}

Lumaform::StateVector* NewColor(Lumaform::StateValue* x, Lumaform::StateValue* y, Lumaform::StateValue* z, Lumaform::StateValue* w)
{
    Lumaform::StateVector* color = QuarnNew<Lumaform::StateVector>(kMemShader);
    Take(color->components[0], x);
    Take(color->components[1], y);
    Take(color->components[2], z);
    if (w != nullptr)
        Take(color->components[3], w);
    else
        color->components[3] = Lumaform::StateValue(1.0f, -1);
    return color;
}

LumaformFloat4* NewFloat4(float x, float y, float z, float w)
{
    LumaformFloat4* v = QuarnNew<LumaformFloat4>(kMemShader);
    v->v[0] = x;
    v->v[1] = y;
    v->v[2] = z;
    v->v[3] = w;
    return v;
}

// Property declarations: the attribute list, name and description are freed
// once the declaration has copied them.
typedef PropertyDeclaration::StringList AttributeList;

const AttributeList& Attributes(AttributeList* list)
{
    static const AttributeList empty{LabelledAllocator<std::string>(kMemShader)};
    return list != nullptr ? *list : empty;
}

void FinishProperty(AttributeList* attributes, char* name, char* description)
{
    QuarnDelete(attributes, kMemShader);
    FreeString(name);
    FreeString(description);
}

void AddVectorProperty(PropertyDeclaration::Type type, AttributeList* attributes, char* name, char* description, LumaformFloat4* v)
{
    S().shader->properties.push_back(PropertyDeclaration(type, name, description, Attributes(attributes), v->v[0], v->v[1], v->v[2], v->v[3]));
    QuarnDelete(v, kMemShader);
    FinishProperty(attributes, name, description);
}

void MergeTagsInto(ParsedTagMap& into, ParsedTagMap* block)
{
    if (block != nullptr)
        MergeParsedTags(into, *block);
    QuarnDelete(block, kMemShader);
}

// Upper-cases a pass name (ASCII letters only).
std::string PassName(char* text)
{
    std::string name = ToUpper(text);
    FreeString(text);
    return name;
}

// A combiner word: second source, operation, first source, scale from the
// least significant byte.
int Combiner(int first, int operation, int second, int scale)
{
    return int(uint32_t(second) | uint32_t(operation) << 8 | uint32_t(first) << 16 | uint32_t(scale) << 24);
}

int ProgramStage(const char* type)
{
    static const char* const kTypes[] = {"vp", "fp", "gp", "hp", "dp"};
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(type, kTypes[i]) == 0)
            return i + 1;
    return 0;
}

// Value and matrix parameters go into the last constant buffer declared in
// the sub-program, or into its own lists.
void AddValueParam(ParsedSubProgram* program, char* name, int type, float index, int dimension)
{
    if (program != nullptr)
    {
        ParsedSubProgram::ValueParam param{name, type, ToInt(index), dimension};
        if (!program->constantBuffers.empty())
            program->constantBuffers.back().valueParams.push_back(param);
        else
            program->valueParams.push_back(param);
    }
    FreeString(name);
}

void AddMatrixParam(ParsedSubProgram* program, char* name, int type, float index, int rowCount)
{
    if (program != nullptr)
    {
        ParsedSubProgram::MatrixParam param{name, type, ToInt(index), rowCount};
        if (!program->constantBuffers.empty())
            program->constantBuffers.back().matrixParams.push_back(param);
        else
            program->matrixParams.push_back(param);
    }
    FreeString(name);
}

void AddTextureParam(ParsedSubProgram* program, char* name, int textureIndex, int samplerIndex, int dimension)
{
    if (program != nullptr)
        program->textureParams.push_back(ParsedSubProgram::TextureParam{name, textureIndex, samplerIndex, dimension});
    FreeString(name);
}

void DeletePasses(ParsedVector<Lumaform::ParserBasePass*>* passes)
{
    if (passes == nullptr)
        return;
    for (Lumaform::ParserBasePass* pass : *passes)
        QuarnDelete(pass, kMemShader);
    QuarnDelete(passes, kMemShader);
}

void DeleteBasePass(Lumaform::ParserBasePass* pass)
{
    QuarnDelete(pass, kMemShader);
}

void ClearProgramSlots()
{
    for (ParsedSubProgramList*& slot : S().programs)
    {
        DeleteParsedSubProgramList(slot);
        slot = nullptr;
    }
}

template<class T>
T* NewVector()
{
    return QuarnNew<T>(kMemShader, typename T::allocator_type(kMemShader));
}
}  // namespace
}

%union {
    char* str;
    float number;
    int integer;
    Lumaform::StateValue* value;
    Lumaform::StateVector* color;
    LumaformFloat4* float4;
    PropertyDeclaration::StringList* attributes;
    ParsedTagMap* tags;
    ChannelBindings* bindings;
    ParsedSubProgramList* subprograms;
    ParsedSubProgram* subprogram;
    ShaderKeywordSet* keywords;
    Lumaform::ParserBasePass* pass;
    Lumaform::ParserGrabPass* grabpass;
    ParsedVector<Lumaform::ParserBasePass*>* passes;
    ParsedVector<ParsedTextureStage>* stages;
    ParsedTextureStage* stage;
}

%destructor { FreeString($$); } <str>
%destructor { QuarnDelete($$, kMemShader); } <value> <color> <float4> <attributes> <tags> <bindings> <subprogram> <keywords> <grabpass> <stages> <stage>
%destructor { DeleteParsedSubProgramList($$); } <subprograms>
%destructor { DeleteBasePass($$); } <pass>
%destructor { DeletePasses($$); } <passes>

%token <str> IDENTIFIER STRING BRACKETED
%token <number> NUMBER
%token <integer> CULL_MODE BLEND_FACTOR BLEND_OPERATION TEXTURE_DIMENSION COMBINE_SOURCE TEXGEN_MODE
%token <integer> BIND_TARGET COMPARE_FUNC COLOR_MASK_BITS FOG_MODE STENCIL_OP COLOR_MATERIAL_MODE
%token SHADER PROPERTIES RANGE SUBSHADER CATEGORY FALLBACK DEPENDENCY CUSTOMEDITOR TAGS LOD NAME
%token OFFSET ZWRITE ALPHATOMASK CULL LIGHTING SEPARATESPECULAR MATERIAL AMBIENT DIFFUSE SPECULAR
%token EMISSION SHININESS COLOR GPUPROGRAMID BINDCHANNELS ON OFF BIND ZTEST ALPHATEST FOG STENCIL
%token COLORMASK COLORMATERIAL BLEND BLENDOP PASS GRABPASS USEPASS PROGRAM SUBPROGRAM
%token SETTEXTURE FLOAT VECTOR MATRIX MATRIXHALF KEYWORDS CONSTBUFFER BINDCB SETBUFFER
%token VECTORINT SCALARINT VECTORBOOL SCALARBOOL VECTORHALF SCALARHALF VECTORSHORT SCALARSHORT
%token CONSTANTCOLOR COMBINE ONE QUAD DOUBLE LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN
%token MODE DENSITY REF READMASK WRITEMASK COMP COMPFRONT COMPBACK STENCILPASS FAIL ZFAIL
%token PASSFRONT FAILFRONT ZFAILFRONT PASSBACK FAILBACK ZFAILBACK

%type <value> value toggle compare factor op stencilop
%type <color> color
%type <float4> vector
%type <attributes> attributes
%type <tags> tags
%type <bindings> bindings
%type <subprograms> subprograms
%type <subprogram> subprogram spitems
%type <keywords> keywordlist
%type <pass> pass
%type <grabpass> grabitems
%type <passes> passes
%type <stages> stages
%type <stage> stageitems
%type <integer> combine source operation scale

%%

shader
    : SHADER STRING
        {
            CurrentShaderName = $2;
            S().shader->name = $2;
            FreeString($2);
        }
      '{' properties items '}'
    ;

properties
    : %empty
    | PROPERTIES '{' propertylist '}'
    ;

propertylist
    : %empty
    | propertylist property
    ;

property
    : attributes IDENTIFIER '(' STRING ',' COLOR ')' '=' vector
        { AddVectorProperty(PropertyDeclaration::kColor, $1, $2, $4, $9); }
    | attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' vector
        { AddVectorProperty(PropertyDeclaration::kVector, $1, $2, $4, $9); }
    | attributes IDENTIFIER '(' STRING ',' VECTOR ')' '=' vector
        { AddVectorProperty(PropertyDeclaration::kVector, $1, $2, $4, $9); }
    | attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER
        {
            S().shader->properties.push_back(PropertyDeclaration($2, $4, Attributes($1), $9));
            FinishProperty($1, $2, $4);
        }
    | attributes IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        {
            S().shader->properties.push_back(PropertyDeclaration($2, $4, Attributes($1), $14, $8, $10));
            FinishProperty($1, $2, $4);
        }
    | attributes IDENTIFIER '(' STRING ',' TEXTURE_DIMENSION ')' '=' STRING texoptions
        {
            PropertyTextureDefault texture;
            texture.defaultTexture = $9;
            texture.dimension = $6;
            S().shader->properties.push_back(PropertyDeclaration($2, $4, Attributes($1), texture));
            FreeString($9);
            FinishProperty($1, $2, $4);
        }
    ;

attributes
    : %empty { $$ = nullptr; }
    | attributes BRACKETED
        {
            $$ = $1 != nullptr ? $1 : NewVector<AttributeList>();
            $$->push_back($2);
            FreeString($2);
        }
    ;

vector
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = NewFloat4($2, $4, $6, $8); }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = NewFloat4($2, $4, $6, 1.0f); }
    ;

texoptions
    : %empty
    | '{' texoptionlist '}'
    ;

texoptionlist
    : %empty
    | texoptionlist texoption
    ;

texoption
    : TEXTURE_DIMENSION
    | TEXGEN TEXGEN_MODE { Warn("Fixed function TexGen used; it doesn't do anything now"); }
    | MATRIX BRACKETED
        {
            Warn(FormatString("Fixed function texture matrix '%s' used; they don't do anything now", $2));
            FreeString($2);
        }
    | LIGHTMAPMODE
    ;

items
    : %empty
    | items item
    ;

item
    : category
    | subshader
    | fallback
    | dependency
    | editor
    ;

category
    : CATEGORY '{' { LumaformPushStateCopy(); } states items '}' { LumaformPopState(); }
    ;

subshader
    : SUBSHADER '{' { LumaformPushStateCopy(); } passes '}'
        {
            ParsedSubShader* subShader = QuarnNew<ParsedSubShader>(kMemShader);
            subShader->passes.swap(*$4);
            QuarnDelete($4, kMemShader);
            subShader->tags = Current().tags;
            subShader->lod = Current().lod;
            S().shader->subShaders.push_back(subShader);
            LumaformPopState();
        }
    ;

passes
    : states pass
        {
            $$ = NewVector<ParsedVector<Lumaform::ParserBasePass*>>();
            $$->push_back($2);
        }
    | passes states pass { $$ = $1; $$->push_back($3); }
    ;

fallback
    : FALLBACK STRING { S().shader->fallback = $2; FreeString($2); }
    | FALLBACK STRING ',' NUMBER { S().shader->fallback = $2; FreeString($2); }
    | FALLBACK OFF { S().shader->fallbackOff = true; }
    ;

dependency
    : DEPENDENCY STRING '=' STRING
        {
            S().shader->dependencies.push_back(ParsedShader::Dependency($2, $4));
            FreeString($2);
            FreeString($4);
        }
    ;

editor
    : CUSTOMEDITOR STRING { S().shader->customEditor = $2; FreeString($2); }
    ;

pass
    : PASS '{' { LumaformPushStateCopy(); ClearProgramSlots(); } states stages '}'
        {
            Lumaform::ParserPass* pass = QuarnNew<Lumaform::ParserPass>(kMemShader, Current());
            for (int i = 0; i < kParsedProgramSlotCount; ++i)
            {
                pass->programs[i] = S().programs[i];
                S().programs[i] = nullptr;
            }
            if ($5 != nullptr)
                pass->stages.swap(*$5);
            QuarnDelete($5, kMemShader);
            LumaformPopState();
            $$ = pass;
        }
    | GRABPASS '{' grabitems '}' { $$ = $3; }
    | USEPASS STRING
        {
            $$ = QuarnNew<Lumaform::ParserUsePass>(kMemShader, $2);
            FreeString($2);
        }
    ;

grabitems
    : %empty { $$ = QuarnNew<Lumaform::ParserGrabPass>(kMemShader); }
    | grabitems TAGS '{' tags '}' { $$ = $1; MergeTagsInto($$->tags, $4); }
    | grabitems NAME STRING { $$ = $1; $$->name = PassName($3); }
    | grabitems STRING { $$ = $1; $$->textureName = $2; FreeString($2); }
    ;

states
    : %empty
    | states state
    ;

state
    : LOD NUMBER { Current().lod = ToInt($2); }
    | NAME STRING { Current().name = PassName($2); }
    | TAGS '{' tags '}' { MergeTagsInto(Current().tags, $3); }
    | BINDCHANNELS '{' bindings '}'
        {
            Current().channels.Merge(*$3);
            QuarnDelete($3, kMemShader);
        }
    | MATERIAL '{' { LumaformPushStateCopy(); } materialitems '}'
        {
            ParsedState* block = LumaformPopStateNoDelete();
            ParsedState& state = Current();
            state.diffuse = block->diffuse;
            state.ambient = block->ambient;
            state.specular = block->specular;
            state.emission = block->emission;
            state.shininess = block->shininess;
            QuarnDelete(block, kMemShader);
        }
    | FOG '{' { LumaformPushStateCopy(); } fogitems '}'
        {
            ParsedState* block = LumaformPopStateNoDelete();
            ParsedState& state = Current();
            state.fogStart = block->fogStart;
            state.fogEnd = block->fogEnd;
            state.fogDensity = block->fogDensity;
            state.fogColor = block->fogColor;
            state.fogMode = block->fogMode;
            QuarnDelete(block, kMemShader);
        }
    | STENCIL '{' { LumaformPushStateCopy(); } stencilitems '}'
        {
            ParsedState* block = LumaformPopStateNoDelete();
            ParsedState& state = Current();
            for (int i = 0; i < 4; ++i)
            {
                state.stencilOp[i] = block->stencilOp[i];
                state.stencilOpFront[i] = block->stencilOpFront[i];
                state.stencilOpBack[i] = block->stencilOpBack[i];
            }
            state.stencilReadMask = block->stencilReadMask;
            state.stencilWriteMask = block->stencilWriteMask;
            state.stencilRef = block->stencilRef;
            QuarnDelete(block, kMemShader);
        }
    | COLOR color { Take(Current().color, $2); }
    | LIGHTING ON { Current().lighting = true; }
    | LIGHTING OFF { Current().lighting = false; }
    | SEPARATESPECULAR ON { Current().separateSpecular = true; }
    | SEPARATESPECULAR OFF { Current().separateSpecular = false; }
    | ALPHATOMASK toggle { Take(Current().alphaToMask, $2); }
    | ZWRITE toggle { Take(Current().zWrite, $2); }
    | ZTEST compare { Take(Current().zTest, $2); }
    | ZTEST ON { Current().zTest = Lumaform::StateValue(4, -1); }
    | ZTEST OFF { Current().zTest = Lumaform::StateValue(0, -1); }
    | COLORMATERIAL COLOR_MATERIAL_MODE { Current().colorMaterial = $2; }
    | COLORMASK BRACKETED { Take(Current().colorMask, NewNamedValue($2)); }
    | COLORMASK COLOR_MASK_BITS { Current().colorMask = Lumaform::StateValue(float($2), -1); }
    | COLORMASK OFF { Current().colorMask = Lumaform::StateValue(0, -1); }
    | ALPHATEST compare value
        {
            Take(Current().alphaTest, $2);
            Take(Current().alphaTestRef, $3);
        }
    | ALPHATEST ON value
        {
            Current().alphaTest = Lumaform::StateValue(4, -1);
            Take(Current().alphaTestRef, $3);
        }
    | ALPHATEST OFF { Current().alphaTest = Lumaform::StateValue(0, -1); }
    | CULL BRACKETED { Take(Current().cullMode, NewNamedValue($2)); }
    | CULL CULL_MODE { Current().cullMode = Lumaform::StateValue(float($2), -1); }
    | CULL OFF { Current().cullMode = Lumaform::StateValue(0, -1); }
    | BLEND factor factor ',' factor factor
        {
            Take(Current().srcBlend, $2);
            Take(Current().destBlend, $3);
            Take(Current().srcBlendAlpha, $5);
            Take(Current().destBlendAlpha, $6);
        }
    | BLEND factor factor
        {
            Current().srcBlendAlpha = *$2;
            Current().destBlendAlpha = *$3;
            Take(Current().srcBlend, $2);
            Take(Current().destBlend, $3);
        }
    | BLEND OFF
        {
            ParsedState& state = Current();
            state.srcBlend = state.srcBlendAlpha = Lumaform::StateValue(1, -1);
            state.destBlend = state.destBlendAlpha = Lumaform::StateValue(0, -1);
        }
    | BLENDOP op ',' op
        {
            Take(Current().blendOp, $2);
            Take(Current().blendOpAlpha, $4);
        }
    | BLENDOP op
        {
            Current().blendOpAlpha = *$2;
            Take(Current().blendOp, $2);
        }
    | OFFSET value ',' value
        {
            Take(Current().offsetFactor, $2);
            Take(Current().offsetUnits, $4);
        }
    | GPUPROGRAMID NUMBER { Current().gpuProgramID = ToInt($2); }
    | PROGRAM STRING '{' subprograms '}'
        {
            const int stage = ProgramStage($2);
            if (stage == 0)
            {
                Error("Shader program had errors");
                DeleteParsedSubProgramList($4);
            }
            else
            {
                ParsedSubProgramList*& slot = S().programs[stage];
                if (slot != nullptr)
                {
                    Error(FormatString("Shader program of type '%s' already exists", $2));
                    DeleteParsedSubProgramList(slot);
                }
                slot = $4;
            }
            FreeString($2);
        }
    ;

tags
    : %empty { $$ = nullptr; }
    | tags IDENTIFIER '=' IDENTIFIER
        {
            $$ = $1 != nullptr ? $1 : QuarnNew<ParsedTagMap>(kMemShader, MakeParsedTagMap());
            (*$$)[ShaderTagNameToID($2)] = ShaderTagNameToID($4);
            FreeString($2);
            FreeString($4);
        }
    | tags STRING '=' STRING
        {
            $$ = $1 != nullptr ? $1 : QuarnNew<ParsedTagMap>(kMemShader, MakeParsedTagMap());
            (*$$)[ShaderTagNameToID($2)] = ShaderTagNameToID($4);
            FreeString($2);
            FreeString($4);
        }
    ;

bindings
    : BIND STRING ',' BIND_TARGET
        {
            $$ = QuarnNew<ChannelBindings>(kMemShader);
            $$->Bind(GetShaderChannelFromName($2), $4, true, S().errors);
            FreeString($2);
        }
    | bindings BIND STRING ',' BIND_TARGET
        {
            $$ = $1;
            $$->Bind(GetShaderChannelFromName($3), $5, true, S().errors);
            FreeString($3);
        }
    ;

materialitems
    : %empty
    | materialitems AMBIENT color { Take(Current().ambient, $3); }
    | materialitems DIFFUSE color { Take(Current().diffuse, $3); }
    | materialitems SPECULAR color { Take(Current().specular, $3); }
    | materialitems EMISSION color { Take(Current().emission, $3); }
    | materialitems SHININESS value { Take(Current().shininess, $3); }
    ;

fogitems
    : %empty
    | fogitems COLOR color { Take(Current().fogColor, $3); }
    | fogitems MODE FOG_MODE { Current().fogMode = $3; }
    | fogitems DENSITY value { Take(Current().fogDensity, $3); }
    | fogitems RANGE value ',' value
        {
            Take(Current().fogStart, $3);
            Take(Current().fogEnd, $5);
        }
    ;

stencilitems
    : %empty
    | stencilitems REF value { Take(Current().stencilRef, $3); }
    | stencilitems READMASK value { Take(Current().stencilReadMask, $3); }
    | stencilitems WRITEMASK value { Take(Current().stencilWriteMask, $3); }
    | stencilitems COMP compare { Take(Current().stencilOp[kStencilComp], $3); }
    | stencilitems STENCILPASS stencilop { Take(Current().stencilOp[kStencilPass], $3); }
    | stencilitems FAIL stencilop { Take(Current().stencilOp[kStencilFail], $3); }
    | stencilitems ZFAIL stencilop { Take(Current().stencilOp[kStencilZFail], $3); }
    | stencilitems COMPFRONT compare { Take(Current().stencilOpFront[kStencilComp], $3); }
    | stencilitems PASSFRONT stencilop { Take(Current().stencilOpFront[kStencilPass], $3); }
    | stencilitems FAILFRONT stencilop { Take(Current().stencilOpFront[kStencilFail], $3); }
    | stencilitems ZFAILFRONT stencilop { Take(Current().stencilOpFront[kStencilZFail], $3); }
    | stencilitems COMPBACK compare { Take(Current().stencilOpBack[kStencilComp], $3); }
    | stencilitems PASSBACK stencilop { Take(Current().stencilOpBack[kStencilPass], $3); }
    | stencilitems FAILBACK stencilop { Take(Current().stencilOpBack[kStencilFail], $3); }
    | stencilitems ZFAILBACK stencilop { Take(Current().stencilOpBack[kStencilZFail], $3); }
    ;

value
    : NUMBER { $$ = NewValue($1, -1); }
    | BRACKETED { $$ = NewNamedValue($1); }
    ;

toggle
    : BRACKETED { $$ = NewNamedValue($1); }
    | ON { $$ = NewValue(1, -1); }
    | OFF { $$ = NewValue(0, -1); }
    ;

compare
    : BRACKETED { $$ = NewNamedValue($1); }
    | COMPARE_FUNC { $$ = NewValue(float($1), -1); }
    ;

factor
    : BRACKETED { $$ = NewNamedValue($1); }
    | BLEND_FACTOR { $$ = NewValue(float($1), -1); }
    ;

op
    : BRACKETED { $$ = NewNamedValue($1); }
    | BLEND_OPERATION { $$ = NewValue(float($1), -1); }
    ;

stencilop
    : BRACKETED { $$ = NewNamedValue($1); }
    | STENCIL_OP { $$ = NewValue(float($1), -1); }
    ;

color
    : '(' value ',' value ',' value ',' value ')' { $$ = NewColor($2, $4, $6, $8); }
    | '(' value ',' value ',' value ')' { $$ = NewColor($2, $4, $6, nullptr); }
    | BRACKETED
        {
            $$ = QuarnNew<Lumaform::StateVector>(kMemShader);
            $$->name.Init($1);
            FreeString($1);
        }
    ;

stages
    : %empty { $$ = nullptr; }
    | stages SETTEXTURE BRACKETED
        {
            $$ = $1 != nullptr ? $1 : NewVector<ParsedVector<ParsedTextureStage>>();
            ParsedTextureStage stage;
            stage.texture.Init($3);
            FreeString($3);
            $$->push_back(stage);
        }
    | stages SETTEXTURE BRACKETED '{' stageitems '}'
        {
            $$ = $1 != nullptr ? $1 : NewVector<ParsedVector<ParsedTextureStage>>();
            $5->texture.Init($3);
            FreeString($3);
            $$->push_back(*$5);
            QuarnDelete($5, kMemShader);
        }
    ;

stageitems
    : %empty { $$ = QuarnNew<ParsedTextureStage>(kMemShader); }
    | stageitems CONSTANTCOLOR color
        {
            $$ = $1;
            Take($$->constantColor, $3);
            $$->hasConstantColor = true;
        }
    | stageitems COMBINE combine
        {
            $$ = $1;
            $$->colorCombiner = $$->alphaCombiner = uint32_t($3);
        }
    | stageitems COMBINE combine ',' combine
        {
            $$ = $1;
            $$->colorCombiner = uint32_t($3);
            $$->alphaCombiner = uint32_t($5) | 0x00040004u;
        }
    | stageitems MATRIX BRACKETED
        {
            $$ = $1;
            if (std::strcmp($3, "quarn_LightmapMatrix") == 0)
                $$->usesLightmapMatrix = true;
            else
                Warn(FormatString("Fixed function texture matrix '%s' used; they don't do anything now", $3));
            FreeString($3);
        }
    ;

combine
    : source scale { $$ = Combiner($1, 0, 0, $2); }
    | source operation source scale { $$ = Combiner($1, $2, $3, $4); }
    | source '*' source scale { $$ = Combiner($1, 1, $3, $4); }
    | source '*' source '+' source scale { $$ = Combiner($1, 0xA0 | $3, $5, $6); }
    | source '*' source '+' '-' source scale
        {
            Warn("Support for SetTexture combiner *+- has been removed");
            $$ = Combiner($1, 0xA0 | $3, $6, $7);
        }
    | source '*' source '-' source scale
        {
            Warn("Support for SetTexture combiner *- has been removed");
            $$ = Combiner($1, 0xA0 | $3, $5, $6);
        }
    ;

source
    : ONE '-' COMBINE_SOURCE { $$ = $3 + 8; }
    | COMBINE_SOURCE { $$ = $1; }
    ;

scale
    : %empty { $$ = 1; }
    | DOUBLE { $$ = 2; }
    | QUAD { $$ = 4; }
    ;

operation
    : '+' { $$ = 2; }
    | '-' { $$ = 4; }
    | LERP '(' COMBINE_SOURCE ')' { $$ = 0x80 | $3; }
    | '+' '-' { Warn("Support for SetTexture combiner +- has been removed"); $$ = 2; }
    | DOT3 { Warn("Support for SetTexture combiner dot3 has been removed"); $$ = 2; }
    | DOT3RGBA { Warn("Support for SetTexture combiner dot3rgba has been removed"); $$ = 2; }
    ;

subprograms
    : %empty { $$ = QuarnNew<ParsedSubProgramList>(kMemShader, LabelledAllocator<ParsedSubProgram*>(kMemShader)); }
    | subprograms subprogram
        {
            $$ = $1;
            if ($2 != nullptr)
                $$->push_back($2);
        }
    ;

subprogram
    : SUBPROGRAM STRING
        {
            S().excluded = LumaformIsPlatformExcluded(S().renderer, $2) != 0;
            FreeString($2);
        }
      '{' spitems '}'
        {
            $$ = $5;
            S().excluded = false;
        }
    | SUBPROGRAM '{' spitems '}'
        {
            $$ = $3;
            S().excluded = false;
        }
    ;

spitems
    : %empty { $$ = S().excluded ? nullptr : QuarnNew<ParsedSubProgram>(kMemShader); }
    | spitems STRING
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->source = $2;
            FreeString($2);
        }
    | spitems BIND STRING BIND_TARGET
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->channels.Bind(GetShaderChannelFromName($3), $4, false, S().errors);
            FreeString($3);
        }
    | spitems FLOAT NUMBER BRACKETED { $$ = $1; AddValueParam($$, $4, 0, $3, 1); }
    | spitems VECTOR NUMBER BRACKETED { $$ = $1; AddValueParam($$, $4, 0, $3, 4); }
    | spitems VECTOR NUMBER BRACKETED NUMBER { $$ = $1; AddValueParam($$, $4, 0, $3, ToInt($5)); }
    | spitems SCALARINT NUMBER BRACKETED { $$ = $1; AddValueParam($$, $4, 1, $3, 1); }
    | spitems SCALARBOOL NUMBER BRACKETED { $$ = $1; AddValueParam($$, $4, 2, $3, 1); }
    | spitems SCALARHALF NUMBER BRACKETED { $$ = $1; AddValueParam($$, $4, 3, $3, 1); }
    | spitems SCALARSHORT NUMBER BRACKETED { $$ = $1; AddValueParam($$, $4, 4, $3, 1); }
    | spitems VECTORINT NUMBER BRACKETED NUMBER { $$ = $1; AddValueParam($$, $4, 1, $3, ToInt($5)); }
    | spitems VECTORBOOL NUMBER BRACKETED NUMBER { $$ = $1; AddValueParam($$, $4, 2, $3, ToInt($5)); }
    | spitems VECTORHALF NUMBER BRACKETED NUMBER { $$ = $1; AddValueParam($$, $4, 3, $3, ToInt($5)); }
    | spitems VECTORSHORT NUMBER BRACKETED NUMBER { $$ = $1; AddValueParam($$, $4, 4, $3, ToInt($5)); }
    | spitems MATRIX NUMBER BRACKETED { $$ = $1; AddMatrixParam($$, $4, 0, $3, 4); }
    | spitems MATRIX NUMBER BRACKETED NUMBER { $$ = $1; AddMatrixParam($$, $4, 0, $3, ToInt($5)); }
    | spitems MATRIXHALF NUMBER BRACKETED { $$ = $1; AddMatrixParam($$, $4, 3, $3, 4); }
    | spitems MATRIXHALF NUMBER BRACKETED NUMBER { $$ = $1; AddMatrixParam($$, $4, 3, $3, ToInt($5)); }
    | spitems SETTEXTURE NUMBER BRACKETED TEXTURE_DIMENSION
        { $$ = $1; AddTextureParam($$, $4, ToInt($3), ToInt($3), $5); }
    | spitems SETTEXTURE NUMBER BRACKETED TEXTURE_DIMENSION NUMBER
        { $$ = $1; AddTextureParam($$, $4, ToInt($3), ToInt($6), $5); }
    | spitems SETTEXTURE BRACKETED TEXTURE_DIMENSION
        {
            $$ = $1;
            const int count = $$ != nullptr ? int($$->textureParams.size()) : 0;
            AddTextureParam($$, $3, count, count, $4);
        }
    | spitems KEYWORDS '{' keywordlist '}'
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->keywords = *$4;
            QuarnDelete($4, kMemShader);
        }
    | spitems CONSTBUFFER STRING NUMBER
        {
            $$ = $1;
            // A buffer's size, rounded up to 16 bytes, shares a 32-bit key
            // with the buffer's name in its upper 16 bits.
            const int32_t size = ToInt($4);
            if (size < 0 || size > kMaxConstantBufferSize)
                Error(FormatString("Constant buffer '%s' has a size of %d bytes; a constant buffer holds 0 to %d bytes",
                                   $3, size, kMaxConstantBufferSize));
            else if ($$ != nullptr)
            {
                $$->constantBuffers.push_back(ParsedSubProgram::ConstantBuffer());
                $$->constantBuffers.back().name = $3;
                $$->constantBuffers.back().size = size;
            }
            FreeString($3);
        }
    | spitems BINDCB STRING NUMBER
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->constantBufferBindings.push_back(ParsedSubProgram::ConstantBufferBinding{$3, ToInt($4)});
            FreeString($3);
        }
    | spitems SETBUFFER NUMBER BRACKETED
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->buffers.push_back(ParsedSubProgram::Buffer{$4, ToInt($3)});
            FreeString($4);
        }
    ;

keywordlist
    : %empty { $$ = QuarnNew<ShaderKeywordSet>(kMemShader); }
    | keywordlist STRING
        {
            $$ = $1;
            if (!S().excluded)
                $$->Enable(ShaderKeywordMap::Create($2));
            FreeString($2);
        }
    ;

%%

int LumaformGrammarParse()
{
    return lumaformyyparse();
}
