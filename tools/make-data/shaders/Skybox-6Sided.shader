// The six-sided sky: pass k draws cube face k (+Z, -Z, +X, -X, +Y, -Y) on
// the sky's face quad with that face's texture times an opaque tint. Depth
// is tested but not written and no face is culled, so the sky shows only
// where the camera drew nothing before it.
Shader "Skybox/6 Sided" {
Properties {
 _Tint ("Tint Color", Color) = (1,1,1,1)
 _FrontTex ("Front [+Z]", 2D) = "white" {}
 _BackTex ("Back [-Z]", 2D) = "white" {}
 _LeftTex ("Left [+X]", 2D) = "white" {}
 _RightTex ("Right [-X]", 2D) = "white" {}
 _UpTex ("Up [+Y]", 2D) = "white" {}
 _DownTex ("Down [-Y]", 2D) = "white" {}
}
SubShader {
 Tags { "Queue"="Background" "RenderType"="Background" }
 Pass {
  Cull Off ZWrite Off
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
uniform sampler2D _FrontTex;
uniform lowp vec4 _Tint;
varying highp vec2 xlv_TEXCOORD0;
void main() { gl_FragColor = vec4(texture2D(_FrontTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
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
uniform sampler2D _FrontTex;
uniform lowp vec4 _Tint;
in highp vec2 xlv_TEXCOORD0;
void main() { _glesFragData = vec4(texture(_FrontTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
  }
 }
 Pass {
  Cull Off ZWrite Off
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
uniform sampler2D _BackTex;
uniform lowp vec4 _Tint;
varying highp vec2 xlv_TEXCOORD0;
void main() { gl_FragColor = vec4(texture2D(_BackTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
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
uniform sampler2D _BackTex;
uniform lowp vec4 _Tint;
in highp vec2 xlv_TEXCOORD0;
void main() { _glesFragData = vec4(texture(_BackTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
  }
 }
 Pass {
  Cull Off ZWrite Off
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
uniform sampler2D _LeftTex;
uniform lowp vec4 _Tint;
varying highp vec2 xlv_TEXCOORD0;
void main() { gl_FragColor = vec4(texture2D(_LeftTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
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
uniform sampler2D _LeftTex;
uniform lowp vec4 _Tint;
in highp vec2 xlv_TEXCOORD0;
void main() { _glesFragData = vec4(texture(_LeftTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
  }
 }
 Pass {
  Cull Off ZWrite Off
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
uniform sampler2D _RightTex;
uniform lowp vec4 _Tint;
varying highp vec2 xlv_TEXCOORD0;
void main() { gl_FragColor = vec4(texture2D(_RightTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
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
uniform sampler2D _RightTex;
uniform lowp vec4 _Tint;
in highp vec2 xlv_TEXCOORD0;
void main() { _glesFragData = vec4(texture(_RightTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
  }
 }
 Pass {
  Cull Off ZWrite Off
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
uniform sampler2D _UpTex;
uniform lowp vec4 _Tint;
varying highp vec2 xlv_TEXCOORD0;
void main() { gl_FragColor = vec4(texture2D(_UpTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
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
uniform sampler2D _UpTex;
uniform lowp vec4 _Tint;
in highp vec2 xlv_TEXCOORD0;
void main() { _glesFragData = vec4(texture(_UpTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
  }
 }
 Pass {
  Cull Off ZWrite Off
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
uniform sampler2D _DownTex;
uniform lowp vec4 _Tint;
varying highp vec2 xlv_TEXCOORD0;
void main() { gl_FragColor = vec4(texture2D(_DownTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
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
uniform sampler2D _DownTex;
uniform lowp vec4 _Tint;
in highp vec2 xlv_TEXCOORD0;
void main() { _glesFragData = vec4(texture(_DownTex, xlv_TEXCOORD0).rgb * _Tint.rgb, 1.0); }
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
