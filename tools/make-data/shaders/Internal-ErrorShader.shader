// The default shader: solid magenta from positions alone. A material without
// a shader draws with it, and every shader that cannot run on the device
// takes its parsed form.
Shader "Hidden/Internal-ErrorShader" {
SubShader {
 Pass {
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
void main() { _glesFragData = vec4(1.0, 0.0, 1.0, 1.0); }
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
