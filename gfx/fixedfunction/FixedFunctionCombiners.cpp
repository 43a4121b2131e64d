/*
 * Turns packed combiner words into shader source text, appended to a string the caller supplies. A
 * stage becomes one or two assignments to "color": each word is unpacked, its operation picks the
 * shape of the expression, and the operands are written with a swizzle that suits the assigned
 * part. The same code serves GLSL and Metal because the words that differ come from a spelling
 * table. Unknown sources and operations are logged and written as ones, so the statement is still
 * completed.
 */
#include "gfx/fixedfunction/FixedFunctionCombiners.h"
#include "core/log/LogOutput.h"
#include "render/shaders/lumaform/CombinerWord.h"
#include <cstdio>

// The operators are the negated tests of functions 2 to 7, in that order: "less" passes below the
// reference, so its entry is ">=". Reordering them would change which fragments are discarded.
const FixedFunctionSpelling kFixedFunctionGLSL = {
    "vec4", "vec3", "_glesTextureEnvColor", "v_color",
    {">=", "!=", ">", "<=", "==", "<"},
};

const FixedFunctionSpelling kFixedFunctionMetal = {
    "float4", "float3", "mtl_u.textureEnvColor", "mtl_i.v_color",
    {" >= ", " != ", " > ", " <= ", " == ", " < "},
};

FixedFunctionSource MakeFixedFunctionSource()
{
    return FixedFunctionSource(LabelledAllocator<char>(kMemGfxDevice));
}

namespace
{
const char* GetTargetTypeName(const FixedFunctionSpelling& spelling, CombinerTarget target)
{
    switch (target)
    {
    case kCombinerTargetRGB: return spelling.vec3Type;
    case kCombinerTargetAlpha: return "float";
    default: return spelling.vec4Type;
    }
}
}  // namespace

void AppendFixedFunctionNumber(FixedFunctionSource& out, int number)
{
    char digits[16];
    snprintf(digits, sizeof(digits), "%d", number);
    out += digits;
}

void WriteCombinerSource(const FixedFunctionSpelling& spelling, FixedFunctionSource& out, int sourceKind, int modifier,
                         CombinerTarget target, int stage)
{
    out += "(";
    // The subtraction stays inside the parentheses so that the swizzle applies to the whole
    // difference: source 1 with modifier 3 for rgb gives "(vec4(1.0) - texture).aaa" in GLSL.
    if (modifier == 2 || modifier == 3)
    {
        out += spelling.vec4Type;
        out += "(1.0) - ";
    }
    switch (sourceKind)
    {
    case 0: out += "prev"; break;
    case 1: out += "texture"; break;
    case 2:
        out += spelling.constantColor;
        AppendFixedFunctionNumber(out, stage);
        break;
    case 3: out += spelling.vertexColor; break;
    default:
        PrintConsole("Error: Unsupported combiner source %d\n", sourceKind);
        out += spelling.vec4Type;
        out += "(1.0)";
        break;
    }
    out += ")";
    if (modifier < 0 || modifier > 3)
        return;
    const bool alpha = modifier == 1 || modifier == 3;
    switch (target)
    {
    case kCombinerTargetColor: out += alpha ? ".aaaa" : ".rgba"; break;
    case kCombinerTargetRGB: out += alpha ? ".aaa" : ".rgb"; break;
    case kCombinerTargetAlpha: out += ".a"; break;
    }
}

void WriteCombiner(const FixedFunctionSpelling& spelling, FixedFunctionSource& out, int stage, uint32_t word,
                   CombinerTarget target)
{
    const CombinerWordParts parts = UnpackCombinerWord(word);
    out += "        color";
    if (target == kCombinerTargetRGB)
        out += ".rgb";
    else if (target == kCombinerTargetAlpha)
        out += ".a";
    out += " = ";

    // The part is separate from the statement's target because operation 5 needs a scalar factor
    // even in an rgb statement.
    auto source = [&](int index, CombinerTarget part) {
        WriteCombinerSource(spelling, out, parts.sources[index], parts.modifiers[index], part, stage);
    };
    switch (parts.operation)
    {
    case 0:
        source(0, target);
        break;
    case 1:
        source(0, target);
        out += " * ";
        source(1, target);
        break;
    case 2:
    case 4:
        // The parentheses make a scale apply to the whole sum or difference, as in "((prev).rgb +
        // (texture).rgb) * float(2.0)".
        out += "(";
        source(0, target);
        out += parts.operation == 2 ? " + " : " - ";
        source(1, target);
        out += ")";
        break;
    case 5:
        // The factor is always an alpha: the result is the first source
        // where it is 1 and the second where it is 0.
        out += "mix(";
        source(1, target);
        out += ", ";
        source(0, target);
        out += ", ";
        source(2, kCombinerTargetAlpha);
        out += ")";
        break;
    // Operation 8 is first * third + second, so the operands are not written in index order.
    case 8:
        out += "(";
        source(0, target);
        out += " * ";
        source(2, target);
        out += " + ";
        source(1, target);
        out += ")";
        break;
    default:
        ReportError(LogModeError, __LINE__, "Error: Unknown combiner operation %d\n", parts.operation);
        out += GetTargetTypeName(spelling, target);
        out += "(1.0)";
        break;
    }
    if (parts.scale != 1)
    {
        out += " * float(";
        AppendFixedFunctionNumber(out, parts.scale);
        out += ".0)";
    }
    out += ";\n";
}

// The stage indexes the key's four-entry word arrays unchecked, so it must be 0 to 3.
void WriteStageCombiners(const FixedFunctionSpelling& spelling, FixedFunctionSource& out, const FixedFunctionKey& key,
                         int stage)
{
    const uint32_t colorWord = key.colorCombiner[stage];
    const uint32_t alphaWord = key.alphaCombiner[stage];
    // Equal words give rgb and alpha the same formula, so one four-component statement covers
    // both.
    if (colorWord == alphaWord)
    {
        WriteCombiner(spelling, out, stage, colorWord, kCombinerTargetColor);
        return;
    }
    WriteCombiner(spelling, out, stage, colorWord, kCombinerTargetRGB);
    WriteCombiner(spelling, out, stage, alphaWord, kCombinerTargetAlpha);
}

const char* GetAlphaTestDiscardOperator(const FixedFunctionSpelling& spelling, int function)
{
    if (function < 2 || function > 7)
        return nullptr;
    // Function 5, "greater", takes entry 3, "<=": a fragment whose alpha is at or below the
    // reference fails.
    return spelling.alphaTestOperators[function - 2];
}
