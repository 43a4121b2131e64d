// The colour check of the deferred paths: an opaque object whose colour is
// _Color. Legacy deferred: the base pass writes its world normal, the final
// pass half the colour plus the colour times the decoded light buffer.
// Deferred shading: the colour as albedo, the normal, and half the colour as
// emission (target 3 in its exp2(-x) form, plain with "QUARN_HDR_ON").
// It casts shadows through a plain depth caster pass; into a point light's
// cube (SHADOWS_CUBE) the caster writes its distance from the light plus the
// bias, over the range.
Shader "Test/Deferred" {
Properties {
 _Color ("Color", Color) = (1, 1, 1, 1)
}
SubShader {
 Tags { "RenderType"="Opaque" }
 Pass {
  Name "PREPASS"
  Tags { "LightMode"="PrePassBase" }
  Program "vp" {
   SubProgram "gles " { "!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec3 xlv_NORMAL;
varying highp vec4 xlv_SCREEN;
void main() {
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = position;
  gl_Position = position;
}
#endif
#ifdef FRAGMENT
precision highp float;
varying highp vec3 xlv_NORMAL;
varying highp vec4 xlv_SCREEN;
void main() { gl_FragColor = vec4(normalize(xlv_NORMAL) * 0.5 + 0.5, 0.0); }
#endif
"
   }
   SubProgram "gles3 " { "!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec3 xlv_NORMAL;
out highp vec4 xlv_SCREEN;
void main() {
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = position;
  gl_Position = position;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
in highp vec3 xlv_NORMAL;
in highp vec4 xlv_SCREEN;
void main() { _glesFragData = vec4(normalize(xlv_NORMAL) * 0.5 + 0.5, 0.0); }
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
  Name "PREPASS"
  Tags { "LightMode"="PrePassFinal" }
  Program "vp" {
   SubProgram "gles " { "!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec3 xlv_NORMAL;
varying highp vec4 xlv_SCREEN;
void main() {
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = position;
  gl_Position = position;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _LightBuffer;
uniform lowp vec4 _Color;
varying highp vec3 xlv_NORMAL;
varying highp vec4 xlv_SCREEN;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
#ifdef CAMERA_HDR
  highp vec3 light = texture2D(_LightBuffer, uv).rgb;
#else
  highp vec3 light = -log2(max(texture2D(_LightBuffer, uv).rgb, vec3(1e-4)));
#endif
  gl_FragColor = vec4(_Color.rgb * (0.5 + clamp(light, 0.0, 1.0)), 1.0);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "QUARN_HDR_ON" } "!!GLES
#define CAMERA_HDR 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec3 xlv_NORMAL;
varying highp vec4 xlv_SCREEN;
void main() {
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = position;
  gl_Position = position;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _LightBuffer;
uniform lowp vec4 _Color;
varying highp vec3 xlv_NORMAL;
varying highp vec4 xlv_SCREEN;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
#ifdef CAMERA_HDR
  highp vec3 light = texture2D(_LightBuffer, uv).rgb;
#else
  highp vec3 light = -log2(max(texture2D(_LightBuffer, uv).rgb, vec3(1e-4)));
#endif
  gl_FragColor = vec4(_Color.rgb * (0.5 + clamp(light, 0.0, 1.0)), 1.0);
}
#endif
"
   }
   SubProgram "gles3 " { "!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec3 xlv_NORMAL;
out highp vec4 xlv_SCREEN;
void main() {
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = position;
  gl_Position = position;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _LightBuffer;
uniform lowp vec4 _Color;
in highp vec3 xlv_NORMAL;
in highp vec4 xlv_SCREEN;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
#ifdef CAMERA_HDR
  highp vec3 light = texture(_LightBuffer, uv).rgb;
#else
  highp vec3 light = -log2(max(texture(_LightBuffer, uv).rgb, vec3(1e-4)));
#endif
  _glesFragData = vec4(_Color.rgb * (0.5 + clamp(light, 0.0, 1.0)), 1.0);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "QUARN_HDR_ON" } "!!GLES3
#version 300 es
#define CAMERA_HDR 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec3 xlv_NORMAL;
out highp vec4 xlv_SCREEN;
void main() {
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = position;
  gl_Position = position;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _LightBuffer;
uniform lowp vec4 _Color;
in highp vec3 xlv_NORMAL;
in highp vec4 xlv_SCREEN;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
#ifdef CAMERA_HDR
  highp vec3 light = texture(_LightBuffer, uv).rgb;
#else
  highp vec3 light = -log2(max(texture(_LightBuffer, uv).rgb, vec3(1e-4)));
#endif
  _glesFragData = vec4(_Color.rgb * (0.5 + clamp(light, 0.0, 1.0)), 1.0);
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles " { Keywords { "QUARN_HDR_ON" } "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "gles3 " { Keywords { "QUARN_HDR_ON" } "!!GLES3" }
  }
 }
 Pass {
  Name "DEFERRED"
  Tags { "LightMode"="Deferred" }
  Program "vp" {
   SubProgram "gles3 " { "!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec3 xlv_NORMAL;
out highp vec4 xlv_SCREEN;
void main() {
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = position;
  gl_Position = position;
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(location = 0) out lowp vec4 _glesFragData0;
layout(location = 1) out lowp vec4 _glesFragData1;
layout(location = 2) out lowp vec4 _glesFragData2;
layout(location = 3) out lowp vec4 _glesFragData3;
uniform lowp vec4 _Color;
in highp vec3 xlv_NORMAL;
in highp vec4 xlv_SCREEN;
void main() {
  _glesFragData0 = _Color;
  _glesFragData1 = vec4(0.0);
  _glesFragData2 = vec4(normalize(xlv_NORMAL) * 0.5 + 0.5, 1.0);
#ifdef CAMERA_HDR
  _glesFragData3 = vec4(_Color.rgb * 0.5, 0.0);
#else
  _glesFragData3 = exp2(-vec4(_Color.rgb * 0.5, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "QUARN_HDR_ON" } "!!GLES3
#version 300 es
#define CAMERA_HDR 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec3 xlv_NORMAL;
out highp vec4 xlv_SCREEN;
void main() {
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  xlv_SCREEN = position;
  gl_Position = position;
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(location = 0) out lowp vec4 _glesFragData0;
layout(location = 1) out lowp vec4 _glesFragData1;
layout(location = 2) out lowp vec4 _glesFragData2;
layout(location = 3) out lowp vec4 _glesFragData3;
uniform lowp vec4 _Color;
in highp vec3 xlv_NORMAL;
in highp vec4 xlv_SCREEN;
void main() {
  _glesFragData0 = _Color;
  _glesFragData1 = vec4(0.0);
  _glesFragData2 = vec4(normalize(xlv_NORMAL) * 0.5 + 0.5, 1.0);
#ifdef CAMERA_HDR
  _glesFragData3 = vec4(_Color.rgb * 0.5, 0.0);
#else
  _glesFragData3 = exp2(-vec4(_Color.rgb * 0.5, 0.0));
#endif
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "gles3 " { Keywords { "QUARN_HDR_ON" } "!!GLES3" }
  }
 }
 Pass {
  Name "SHADOWCASTER"
  Tags { "LightMode"="ShadowCaster" }
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 quarn_LightShadowBias;
attribute highp vec4 _glesVertex;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  gl_Position.z += quarn_LightShadowBias.x * gl_Position.w;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() {
  gl_FragColor = vec4(gl_FragCoord.z);
}
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 quarn_LightShadowBias;
in highp vec4 _glesVertex;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  gl_Position.z += quarn_LightShadowBias.x * gl_Position.w;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
void main() {
  _glesFragData = vec4(gl_FragCoord.z);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SHADOWS_CUBE" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _LightPositionRange;
attribute highp vec4 _glesVertex;
varying highp vec3 xlv_FROMLIGHT;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_FROMLIGHT = (_Object2World * _glesVertex).xyz - _LightPositionRange.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 quarn_LightShadowBias;
varying highp vec3 xlv_FROMLIGHT;
void main() {
  gl_FragColor = vec4((length(xlv_FROMLIGHT) + quarn_LightShadowBias.x) * _LightPositionRange.w);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SHADOWS_CUBE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _LightPositionRange;
in highp vec4 _glesVertex;
out highp vec3 xlv_FROMLIGHT;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_FROMLIGHT = (_Object2World * _glesVertex).xyz - _LightPositionRange.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
out highp vec4 _glesFragData;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 quarn_LightShadowBias;
in highp vec3 xlv_FROMLIGHT;
void main() {
  _glesFragData = vec4((length(xlv_FROMLIGHT) + quarn_LightShadowBias.x) * _LightPositionRange.w);
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "gles " { Keywords { "SHADOWS_CUBE" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "SHADOWS_CUBE" } "!!GLES3" }
  }
 }
}
}
