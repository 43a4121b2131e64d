// Copies _MainTex into the target: the full-screen quad of a blit, its
// texture coordinates as given, no depth test, no depth write, no culling.
Shader "Hidden/BlitCopy" {
Properties {
 _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
 Pass {
  ZTest Always Cull Off ZWrite Off
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
varying highp vec2 xlv_TEXCOORD0;
void main() { gl_FragColor = texture2D(_MainTex, xlv_TEXCOORD0); }
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
in highp vec2 xlv_TEXCOORD0;
void main() { _glesFragData = texture(_MainTex, xlv_TEXCOORD0); }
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
