// Clears the current target by drawing a quad over it: pass i clears what
// the clear flags i ask for (1 colour, 2 depth, 4 stencil). The colour comes
// from the vertex colour and the depth from the vertex position (the quad is
// drawn under the matrices its caller sets), with the depth test off.
// The Metal programs take the position and colour as attributes 0 and 1 and
// the matrix from the constant buffer at index 0.
// Properties read by the clearing code:
//   _StencilRef (Float): the stencil value the stencil passes (4-7) write.
Shader "Hidden/Internal-Clear" {
Properties {
 _StencilRef ("Stencil Reference", Float) = 0
}
SubShader {
 // Pass 0: clears nothing.
 Pass {
  ColorMask 0 ZWrite Off ZTest Always Cull Off
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
varying lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
out lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
in lowp vec4 xlv_COLOR;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
   }
   SubProgram "metal " {
    Bind "vertex" ATTR0
    Bind "color" ATTR1
    ConstBuffer "VGlobals" 64
    Matrix 0 [glstate_matrix_mvp]
    BindCB "VGlobals" 0
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct Inputs { float4 pos [[attribute(0)]]; float4 color [[attribute(1)]]; };
struct Outputs { float4 pos [[position]]; half4 color; };
struct Globals { float4x4 glstate_matrix_mvp; };
vertex Outputs xlatMtlMain(Inputs in [[stage_in]], constant Globals& g [[buffer(0)]])
{ Outputs out; out.pos = g.glstate_matrix_mvp * in.pos; out.color = half4(in.color); return out; }
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct Inputs { half4 color; };
fragment half4 xlatMtlMain(Inputs in [[stage_in]]) { return in.color; }
"
   }
  }
 }
 // Pass 1: clears colour.
 Pass {
  ColorMask RGBA ZWrite Off ZTest Always Cull Off
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
varying lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
out lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
in lowp vec4 xlv_COLOR;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
   }
   SubProgram "metal " {
    Bind "vertex" ATTR0
    Bind "color" ATTR1
    ConstBuffer "VGlobals" 64
    Matrix 0 [glstate_matrix_mvp]
    BindCB "VGlobals" 0
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct Inputs { float4 pos [[attribute(0)]]; float4 color [[attribute(1)]]; };
struct Outputs { float4 pos [[position]]; half4 color; };
struct Globals { float4x4 glstate_matrix_mvp; };
vertex Outputs xlatMtlMain(Inputs in [[stage_in]], constant Globals& g [[buffer(0)]])
{ Outputs out; out.pos = g.glstate_matrix_mvp * in.pos; out.color = half4(in.color); return out; }
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct Inputs { half4 color; };
fragment half4 xlatMtlMain(Inputs in [[stage_in]]) { return in.color; }
"
   }
  }
 }
 // Pass 2: clears depth.
 Pass {
  ColorMask 0 ZWrite On ZTest Always Cull Off
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
varying lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
out lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
in lowp vec4 xlv_COLOR;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
   }
   SubProgram "metal " {
    Bind "vertex" ATTR0
    Bind "color" ATTR1
    ConstBuffer "VGlobals" 64
    Matrix 0 [glstate_matrix_mvp]
    BindCB "VGlobals" 0
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct Inputs { float4 pos [[attribute(0)]]; float4 color [[attribute(1)]]; };
struct Outputs { float4 pos [[position]]; half4 color; };
struct Globals { float4x4 glstate_matrix_mvp; };
vertex Outputs xlatMtlMain(Inputs in [[stage_in]], constant Globals& g [[buffer(0)]])
{ Outputs out; out.pos = g.glstate_matrix_mvp * in.pos; out.color = half4(in.color); return out; }
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct Inputs { half4 color; };
fragment half4 xlatMtlMain(Inputs in [[stage_in]]) { return in.color; }
"
   }
  }
 }
 // Pass 3: clears colour, depth.
 Pass {
  ColorMask RGBA ZWrite On ZTest Always Cull Off
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
varying lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
out lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
in lowp vec4 xlv_COLOR;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
   }
   SubProgram "metal " {
    Bind "vertex" ATTR0
    Bind "color" ATTR1
    ConstBuffer "VGlobals" 64
    Matrix 0 [glstate_matrix_mvp]
    BindCB "VGlobals" 0
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct Inputs { float4 pos [[attribute(0)]]; float4 color [[attribute(1)]]; };
struct Outputs { float4 pos [[position]]; half4 color; };
struct Globals { float4x4 glstate_matrix_mvp; };
vertex Outputs xlatMtlMain(Inputs in [[stage_in]], constant Globals& g [[buffer(0)]])
{ Outputs out; out.pos = g.glstate_matrix_mvp * in.pos; out.color = half4(in.color); return out; }
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct Inputs { half4 color; };
fragment half4 xlatMtlMain(Inputs in [[stage_in]]) { return in.color; }
"
   }
  }
 }
 // Pass 4: clears stencil.
 Pass {
  ColorMask 0 ZWrite Off ZTest Always Cull Off
  Stencil { Ref [_StencilRef] Comp Always Pass Replace }
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
varying lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
out lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
in lowp vec4 xlv_COLOR;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
   }
   SubProgram "metal " {
    Bind "vertex" ATTR0
    Bind "color" ATTR1
    ConstBuffer "VGlobals" 64
    Matrix 0 [glstate_matrix_mvp]
    BindCB "VGlobals" 0
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct Inputs { float4 pos [[attribute(0)]]; float4 color [[attribute(1)]]; };
struct Outputs { float4 pos [[position]]; half4 color; };
struct Globals { float4x4 glstate_matrix_mvp; };
vertex Outputs xlatMtlMain(Inputs in [[stage_in]], constant Globals& g [[buffer(0)]])
{ Outputs out; out.pos = g.glstate_matrix_mvp * in.pos; out.color = half4(in.color); return out; }
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct Inputs { half4 color; };
fragment half4 xlatMtlMain(Inputs in [[stage_in]]) { return in.color; }
"
   }
  }
 }
 // Pass 5: clears colour, stencil.
 Pass {
  ColorMask RGBA ZWrite Off ZTest Always Cull Off
  Stencil { Ref [_StencilRef] Comp Always Pass Replace }
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
varying lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
out lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
in lowp vec4 xlv_COLOR;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
   }
   SubProgram "metal " {
    Bind "vertex" ATTR0
    Bind "color" ATTR1
    ConstBuffer "VGlobals" 64
    Matrix 0 [glstate_matrix_mvp]
    BindCB "VGlobals" 0
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct Inputs { float4 pos [[attribute(0)]]; float4 color [[attribute(1)]]; };
struct Outputs { float4 pos [[position]]; half4 color; };
struct Globals { float4x4 glstate_matrix_mvp; };
vertex Outputs xlatMtlMain(Inputs in [[stage_in]], constant Globals& g [[buffer(0)]])
{ Outputs out; out.pos = g.glstate_matrix_mvp * in.pos; out.color = half4(in.color); return out; }
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct Inputs { half4 color; };
fragment half4 xlatMtlMain(Inputs in [[stage_in]]) { return in.color; }
"
   }
  }
 }
 // Pass 6: clears depth, stencil.
 Pass {
  ColorMask 0 ZWrite On ZTest Always Cull Off
  Stencil { Ref [_StencilRef] Comp Always Pass Replace }
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
varying lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
out lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
in lowp vec4 xlv_COLOR;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
   }
   SubProgram "metal " {
    Bind "vertex" ATTR0
    Bind "color" ATTR1
    ConstBuffer "VGlobals" 64
    Matrix 0 [glstate_matrix_mvp]
    BindCB "VGlobals" 0
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct Inputs { float4 pos [[attribute(0)]]; float4 color [[attribute(1)]]; };
struct Outputs { float4 pos [[position]]; half4 color; };
struct Globals { float4x4 glstate_matrix_mvp; };
vertex Outputs xlatMtlMain(Inputs in [[stage_in]], constant Globals& g [[buffer(0)]])
{ Outputs out; out.pos = g.glstate_matrix_mvp * in.pos; out.color = half4(in.color); return out; }
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct Inputs { half4 color; };
fragment half4 xlatMtlMain(Inputs in [[stage_in]]) { return in.color; }
"
   }
  }
 }
 // Pass 7: clears colour, depth, stencil.
 Pass {
  ColorMask RGBA ZWrite On ZTest Always Cull Off
  Stencil { Ref [_StencilRef] Comp Always Pass Replace }
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
varying lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
out lowp vec4 xlv_COLOR;
void main() { xlv_COLOR = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
in lowp vec4 xlv_COLOR;
void main() { _glesFragData = xlv_COLOR; }
#endif
"
   }
   SubProgram "metal " {
    Bind "vertex" ATTR0
    Bind "color" ATTR1
    ConstBuffer "VGlobals" 64
    Matrix 0 [glstate_matrix_mvp]
    BindCB "VGlobals" 0
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct Inputs { float4 pos [[attribute(0)]]; float4 color [[attribute(1)]]; };
struct Outputs { float4 pos [[position]]; half4 color; };
struct Globals { float4x4 glstate_matrix_mvp; };
vertex Outputs xlatMtlMain(Inputs in [[stage_in]], constant Globals& g [[buffer(0)]])
{ Outputs out; out.pos = g.glstate_matrix_mvp * in.pos; out.color = half4(in.color); return out; }
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "metal " {
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct Inputs { half4 color; };
fragment half4 xlatMtlMain(Inputs in [[stage_in]]) { return in.color; }
"
   }
  }
 }
}
}
