// Light halos: the vertex colour fading from the sprite's centre (texture
// coordinate (0.5, 0.5)) to nothing at its edge, the fade squared for a soft
// glow, added to what is drawn; depth tested, both faces, no depth write.
Shader "Hidden/Internal-Halo" {
SubShader {
 Tags { "RenderType"="Overlay" }
 Pass {
  Cull Off ZWrite Off
  Blend One One
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute lowp vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main() {
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * 2.0 - 1.0;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main() {
  float fade = clamp(1.0 - length(xlv_TEXCOORD0), 0.0, 1.0);
  gl_FragColor = xlv_COLOR * (fade * fade);
}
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
in highp vec4 _glesMultiTexCoord0;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
void main() {
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * 2.0 - 1.0;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
void main() {
  float fade = clamp(1.0 - length(xlv_TEXCOORD0), 0.0, 1.0);
  _glesFragData = xlv_COLOR * (fade * fade);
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
