// Resolves a directional light's shadows into the screen-space shadow
// texture: each pixel's position is rebuilt from the camera depth texture
// along the view ray of its corner (carried in the normal, camera axes, to
// the far plane), looked up in the cascade its view depth falls into, and
// written as the light's attenuation (the shadow strength, faded out towards
// the end of the shadow distance). The second subshader filters the map with
// a 5 x 5 kernel for soft shadows.
Shader "Hidden/Internal-PrePassCollectShadows" {
SubShader {
 Pass {
  ZTest Always Cull Off ZWrite Off
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_RAY;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_RAY = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
uniform highp sampler2D _ShadowMapTexture;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_RAY;
highp float Lookup(highp vec3 c) {
  return (c.z <= texture2D(_ShadowMapTexture, c.xy).r ? 1.0 : 0.0);
}
void main() {
  highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, xlv_TEXCOORD0).x + _ZBufferParams.y);
  highp vec3 view = xlv_RAY * depth;
  highp vec4 world = _CameraToWorld * vec4(view, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(view.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  gl_FragColor = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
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
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_RAY;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_RAY = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
uniform highp sampler2D _ShadowMapTexture;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_RAY;
highp float Lookup(highp vec3 c) {
  return (c.z <= texture(_ShadowMapTexture, c.xy).r ? 1.0 : 0.0);
}
void main() {
  highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, xlv_TEXCOORD0).x + _ZBufferParams.y);
  highp vec3 view = xlv_RAY * depth;
  highp vec4 world = _CameraToWorld * vec4(view, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(view.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  _glesFragData = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SHADOWS_NATIVE" }
"!!GLES
#extension GL_EXT_shadow_samplers : enable
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_RAY;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_RAY = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
uniform highp sampler2DShadow _ShadowMapTexture;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_RAY;
highp float Lookup(highp vec3 c) {
  return shadow2DEXT(_ShadowMapTexture, c);
}
void main() {
  highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, xlv_TEXCOORD0).x + _ZBufferParams.y);
  highp vec3 view = xlv_RAY * depth;
  highp vec4 world = _CameraToWorld * vec4(view, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(view.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  gl_FragColor = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SHADOWS_NATIVE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_RAY;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_RAY = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
uniform highp sampler2DShadow _ShadowMapTexture;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_RAY;
highp float Lookup(highp vec3 c) {
  return texture(_ShadowMapTexture, c);
}
void main() {
  highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, xlv_TEXCOORD0).x + _ZBufferParams.y);
  highp vec3 view = xlv_RAY * depth;
  highp vec4 world = _CameraToWorld * vec4(view, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(view.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  _glesFragData = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "gles " { Keywords { "SHADOWS_NATIVE" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "SHADOWS_NATIVE" } "!!GLES3" }
  }
 }
}
SubShader {
 Tags { "ShadowmapFilter"="PCF_5x5" }
 Pass {
  ZTest Always Cull Off ZWrite Off
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_RAY;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_RAY = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ShadowMapTexture_TexelSize;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_RAY;
highp float Lookup(highp vec3 c) {
  return (c.z <= texture2D(_ShadowMapTexture, c.xy).r ? 1.0 : 0.0);
}
void main() {
  highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, xlv_TEXCOORD0).x + _ZBufferParams.y);
  highp vec3 view = xlv_RAY * depth;
  highp vec4 world = _CameraToWorld * vec4(view, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(view.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  gl_FragColor = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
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
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_RAY;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_RAY = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ShadowMapTexture_TexelSize;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_RAY;
highp float Lookup(highp vec3 c) {
  return (c.z <= texture(_ShadowMapTexture, c.xy).r ? 1.0 : 0.0);
}
void main() {
  highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, xlv_TEXCOORD0).x + _ZBufferParams.y);
  highp vec3 view = xlv_RAY * depth;
  highp vec4 world = _CameraToWorld * vec4(view, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(view.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  _glesFragData = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SHADOWS_NATIVE" }
"!!GLES
#extension GL_EXT_shadow_samplers : enable
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_RAY;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_RAY = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ShadowMapTexture_TexelSize;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_RAY;
highp float Lookup(highp vec3 c) {
  return shadow2DEXT(_ShadowMapTexture, c);
}
void main() {
  highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, xlv_TEXCOORD0).x + _ZBufferParams.y);
  highp vec3 view = xlv_RAY * depth;
  highp vec4 world = _CameraToWorld * vec4(view, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(view.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  gl_FragColor = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SHADOWS_NATIVE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_RAY;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_RAY = _glesNormal;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 _LightShadowData;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ShadowMapTexture_TexelSize;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_RAY;
highp float Lookup(highp vec3 c) {
  return texture(_ShadowMapTexture, c);
}
void main() {
  highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, xlv_TEXCOORD0).x + _ZBufferParams.y);
  highp vec3 view = xlv_RAY * depth;
  highp vec4 world = _CameraToWorld * vec4(view, 1.0);
  highp vec4 z = vec4(view.z);
  highp vec4 weights = vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(view.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  _glesFragData = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "gles " { Keywords { "SHADOWS_NATIVE" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "SHADOWS_NATIVE" } "!!GLES3" }
  }
 }
}
}
