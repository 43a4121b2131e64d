// The depth-normals texture of a camera, drawn in place of the materials
// whose "RenderType" is "Opaque": the view-space normal folded into red and
// green (x and y over z + 1, scaled by 1 / 1.7777 and moved into 0..1), the
// linear depth (view distance over the far plane) split into blue and alpha
// as a high and a low 8-bit part. A cleared texel (0.5, 0.5, 1, 1) reads as a
// normal facing the camera at the far plane.
Shader "Hidden/Camera-DepthNormalTexture" {
SubShader {
 Tags { "RenderType"="Opaque" }
 Pass {
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_TEXCOORD0;
void main() {
  xlv_TEXCOORD0.xyz = mat3(glstate_matrix_invtrans_modelview0) * _glesNormal;
  xlv_TEXCOORD0.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 xlv_TEXCOORD0;
void main() {
  vec3 n = normalize(xlv_TEXCOORD0.xyz);
  vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
  vec2 depth = fract(vec2(1.0, 255.0) * clamp(xlv_TEXCOORD0.w, 0.0, 0.999));
  depth.x -= depth.y / 255.0;
  gl_FragColor = vec4(normal, depth);
}
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_TEXCOORD0;
void main() {
  xlv_TEXCOORD0.xyz = mat3(glstate_matrix_invtrans_modelview0) * _glesNormal;
  xlv_TEXCOORD0.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out highp vec4 _glesFragData;
in highp vec4 xlv_TEXCOORD0;
void main() {
  vec3 n = normalize(xlv_TEXCOORD0.xyz);
  vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
  vec2 depth = fract(vec2(1.0, 255.0) * clamp(xlv_TEXCOORD0.w, 0.0, 0.999));
  depth.x -= depth.y / 255.0;
  _glesFragData = vec4(normal, depth);
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
  }
 }
}
}
