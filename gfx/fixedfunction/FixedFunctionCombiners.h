#pragma once
#include "core/memory/LabelledAllocator.h"
#include "gfx/fixedfunction/FixedFunctionKey.h"
#include <string>

// Generated shader source text, under the label of the graphics device.
typedef std::basic_string<char, std::char_traits<char>, LabelledAllocator<char>> FixedFunctionSource;
FixedFunctionSource MakeFixedFunctionSource();

// Appends a number in decimal.
void AppendFixedFunctionNumber(FixedFunctionSource& out, int number);

// Appends the pieces (texts and numbers) and a newline.
inline void AppendFixedFunctionPiece(FixedFunctionSource& out, const char* text) { out += text; }
inline void AppendFixedFunctionPiece(FixedFunctionSource& out, int number) { AppendFixedFunctionNumber(out, number); }
template<class... Pieces>
void AppendFixedFunctionLine(FixedFunctionSource& out, Pieces... pieces)
{
    (AppendFixedFunctionPiece(out, pieces), ...);
    out += '\n';
}

// The words in which one shading language writes the combiner expressions
// and the alpha test; the GLSL and Metal generators share every rule and
// differ only in these.
struct FixedFunctionSpelling
{
    const char* vec4Type;             // whole colour
    const char* vec3Type;             // colour part
    const char* constantColor;        // + stage number: the stage's constant colour
    const char* vertexColor;          // the interpolated vertex colour
    const char* alphaTestOperators[6];   // alpha-test functions 2-7: the operator of the failing test
};
extern const FixedFunctionSpelling kFixedFunctionGLSL;
extern const FixedFunctionSpelling kFixedFunctionMetal;

// What a combiner statement assigns: the whole colour, its rgb or its alpha.
enum CombinerTarget
{
    kCombinerTargetColor = 0,
    kCombinerTargetRGB = 1,
    kCombinerTargetAlpha = 2,
};

// Appends one operand: the source (0 "prev", 1 "texture", 2 the stage's
// constant colour, 3 the vertex colour) in parentheses, with the one-minus
// prefix for modifiers 2 and 3 and the swizzle of the target for modifiers
// 0-3. A source kind above 3 is reported and written as the neutral vector.
void WriteCombinerSource(const FixedFunctionSpelling& spelling, FixedFunctionSource& out, int sourceKind, int modifier,
                         CombinerTarget target, int stage);

// Appends the statement "        color<target> = <expression>[ * float(<scale>.0)];"
// and a newline for one combiner word. An unknown operation is reported and
// writes the neutral value of the target type.
void WriteCombiner(const FixedFunctionSpelling& spelling, FixedFunctionSource& out, int stage, uint32_t word,
                   CombinerTarget target);

// Appends the statements of one stage of the key: one on the whole colour
// when its colour and alpha words are equal, else an rgb statement from the
// colour word followed by an alpha statement from the alpha word.
void WriteStageCombiners(const FixedFunctionSpelling& spelling, FixedFunctionSource& out, const FixedFunctionKey& key,
                         int stage);

// The operator of the discarding comparison "color.a <operator> reference"
// for alpha-test functions 2-7; null for the other functions (0 and 8 never
// discard, 1 discards without a comparison).
const char* GetAlphaTestDiscardOperator(const FixedFunctionSpelling& spelling, int function);
