// The mesh's vertex colour times _Color; no lighting.
Shader "Unlit/Vertex Color" {
Properties {
 _Color ("Main Color", Color) = (1, 1, 1, 1)
}
SubShader {
 Tags { "RenderType"="Opaque" }
 Pass {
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
uniform lowp vec4 _Color;
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR * _Color; }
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
uniform lowp vec4 _Color;
in lowp vec4 xlv_COLOR;
void main() { _glesFragData = xlv_COLOR * _Color; }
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
