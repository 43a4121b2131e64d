// Resolves a directional light's shadows into the screen-space shadow
// texture: each pixel's position is rebuilt from the camera depth texture
// along the view ray of its corner (carried in the normal, camera axes, to
// the far plane), looked up in the cascade it falls into, and written as the
// light's attenuation (the shadow strength, faded out towards the end of the
// shadow distance). Cascades are chosen by view depth, or with
// "SHADOWS_SPLIT_SPHERES" by the first split sphere holding the point (the
// fade then follows the distance from the fade centre). The second subshader
// filters the map with a 5 x 5 kernel for soft shadows.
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
  highp float fadeDistance = view.z;
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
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
  highp float fadeDistance = view.z;
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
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
  highp float fadeDistance = view.z;
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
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
  highp float fadeDistance = view.z;
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  _glesFragData = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SHADOWS_SPLIT_SPHERES" }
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
uniform highp vec4 quarn_ShadowSplitSpheres0;
uniform highp vec4 quarn_ShadowSplitSpheres1;
uniform highp vec4 quarn_ShadowSplitSpheres2;
uniform highp vec4 quarn_ShadowSplitSpheres3;
uniform highp vec4 quarn_ShadowSplitSqRadii;
uniform highp vec4 quarn_ShadowFadeCenterAndType;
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
  highp vec3 d0 = world.xyz - quarn_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = world.xyz - quarn_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = world.xyz - quarn_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = world.xyz - quarn_ShadowSplitSpheres3.xyz;
  highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), quarn_ShadowSplitSqRadii));
  highp vec4 weights = inside;
  weights.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
  highp float fadeDistance = distance(world.xyz, quarn_ShadowFadeCenterAndType.xyz);
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  gl_FragColor = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SHADOWS_SPLIT_SPHERES" }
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
uniform highp vec4 quarn_ShadowSplitSpheres0;
uniform highp vec4 quarn_ShadowSplitSpheres1;
uniform highp vec4 quarn_ShadowSplitSpheres2;
uniform highp vec4 quarn_ShadowSplitSpheres3;
uniform highp vec4 quarn_ShadowSplitSqRadii;
uniform highp vec4 quarn_ShadowFadeCenterAndType;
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
  highp vec3 d0 = world.xyz - quarn_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = world.xyz - quarn_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = world.xyz - quarn_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = world.xyz - quarn_ShadowSplitSpheres3.xyz;
  highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), quarn_ShadowSplitSqRadii));
  highp vec4 weights = inside;
  weights.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
  highp float fadeDistance = distance(world.xyz, quarn_ShadowFadeCenterAndType.xyz);
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  _glesFragData = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SHADOWS_SPLIT_SPHERES" "SHADOWS_NATIVE" }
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
uniform highp vec4 quarn_ShadowSplitSpheres0;
uniform highp vec4 quarn_ShadowSplitSpheres1;
uniform highp vec4 quarn_ShadowSplitSpheres2;
uniform highp vec4 quarn_ShadowSplitSpheres3;
uniform highp vec4 quarn_ShadowSplitSqRadii;
uniform highp vec4 quarn_ShadowFadeCenterAndType;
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
  highp vec3 d0 = world.xyz - quarn_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = world.xyz - quarn_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = world.xyz - quarn_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = world.xyz - quarn_ShadowSplitSpheres3.xyz;
  highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), quarn_ShadowSplitSqRadii));
  highp vec4 weights = inside;
  weights.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
  highp float fadeDistance = distance(world.xyz, quarn_ShadowFadeCenterAndType.xyz);
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  gl_FragColor = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SHADOWS_SPLIT_SPHERES" "SHADOWS_NATIVE" }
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
uniform highp vec4 quarn_ShadowSplitSpheres0;
uniform highp vec4 quarn_ShadowSplitSpheres1;
uniform highp vec4 quarn_ShadowSplitSpheres2;
uniform highp vec4 quarn_ShadowSplitSpheres3;
uniform highp vec4 quarn_ShadowSplitSqRadii;
uniform highp vec4 quarn_ShadowFadeCenterAndType;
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
  highp vec3 d0 = world.xyz - quarn_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = world.xyz - quarn_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = world.xyz - quarn_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = world.xyz - quarn_ShadowSplitSpheres3.xyz;
  highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), quarn_ShadowSplitSqRadii));
  highp vec4 weights = inside;
  weights.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
  highp float fadeDistance = distance(world.xyz, quarn_ShadowFadeCenterAndType.xyz);
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = Lookup(coord.xyz);
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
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
   SubProgram "gles " { Keywords { "SHADOWS_SPLIT_SPHERES" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "SHADOWS_SPLIT_SPHERES" } "!!GLES3" }
   SubProgram "gles " { Keywords { "SHADOWS_SPLIT_SPHERES" "SHADOWS_NATIVE" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "SHADOWS_SPLIT_SPHERES" "SHADOWS_NATIVE" } "!!GLES3" }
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
  highp float fadeDistance = view.z;
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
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
  highp float fadeDistance = view.z;
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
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
  highp float fadeDistance = view.z;
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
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
  highp float fadeDistance = view.z;
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  _glesFragData = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SHADOWS_SPLIT_SPHERES" }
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
uniform highp vec4 quarn_ShadowSplitSpheres0;
uniform highp vec4 quarn_ShadowSplitSpheres1;
uniform highp vec4 quarn_ShadowSplitSpheres2;
uniform highp vec4 quarn_ShadowSplitSpheres3;
uniform highp vec4 quarn_ShadowSplitSqRadii;
uniform highp vec4 quarn_ShadowFadeCenterAndType;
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
  highp vec3 d0 = world.xyz - quarn_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = world.xyz - quarn_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = world.xyz - quarn_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = world.xyz - quarn_ShadowSplitSpheres3.xyz;
  highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), quarn_ShadowSplitSqRadii));
  highp vec4 weights = inside;
  weights.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
  highp float fadeDistance = distance(world.xyz, quarn_ShadowFadeCenterAndType.xyz);
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  gl_FragColor = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SHADOWS_SPLIT_SPHERES" }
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
uniform highp vec4 quarn_ShadowSplitSpheres0;
uniform highp vec4 quarn_ShadowSplitSpheres1;
uniform highp vec4 quarn_ShadowSplitSpheres2;
uniform highp vec4 quarn_ShadowSplitSpheres3;
uniform highp vec4 quarn_ShadowSplitSqRadii;
uniform highp vec4 quarn_ShadowFadeCenterAndType;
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
  highp vec3 d0 = world.xyz - quarn_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = world.xyz - quarn_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = world.xyz - quarn_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = world.xyz - quarn_ShadowSplitSpheres3.xyz;
  highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), quarn_ShadowSplitSqRadii));
  highp vec4 weights = inside;
  weights.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
  highp float fadeDistance = distance(world.xyz, quarn_ShadowFadeCenterAndType.xyz);
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  _glesFragData = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SHADOWS_SPLIT_SPHERES" "SHADOWS_NATIVE" }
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
uniform highp vec4 quarn_ShadowSplitSpheres0;
uniform highp vec4 quarn_ShadowSplitSpheres1;
uniform highp vec4 quarn_ShadowSplitSpheres2;
uniform highp vec4 quarn_ShadowSplitSpheres3;
uniform highp vec4 quarn_ShadowSplitSqRadii;
uniform highp vec4 quarn_ShadowFadeCenterAndType;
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
  highp vec3 d0 = world.xyz - quarn_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = world.xyz - quarn_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = world.xyz - quarn_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = world.xyz - quarn_ShadowSplitSpheres3.xyz;
  highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), quarn_ShadowSplitSqRadii));
  highp vec4 weights = inside;
  weights.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
  highp float fadeDistance = distance(world.xyz, quarn_ShadowFadeCenterAndType.xyz);
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  gl_FragColor = vec4(clamp(mix(_LightShadowData.x, 1.0, lit) + fade, 0.0, 1.0));
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SHADOWS_SPLIT_SPHERES" "SHADOWS_NATIVE" }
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
uniform highp vec4 quarn_ShadowSplitSpheres0;
uniform highp vec4 quarn_ShadowSplitSpheres1;
uniform highp vec4 quarn_ShadowSplitSpheres2;
uniform highp vec4 quarn_ShadowSplitSpheres3;
uniform highp vec4 quarn_ShadowSplitSqRadii;
uniform highp vec4 quarn_ShadowFadeCenterAndType;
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
  highp vec3 d0 = world.xyz - quarn_ShadowSplitSpheres0.xyz;
  highp vec3 d1 = world.xyz - quarn_ShadowSplitSpheres1.xyz;
  highp vec3 d2 = world.xyz - quarn_ShadowSplitSpheres2.xyz;
  highp vec3 d3 = world.xyz - quarn_ShadowSplitSpheres3.xyz;
  highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), quarn_ShadowSplitSqRadii));
  highp vec4 weights = inside;
  weights.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
  highp float fadeDistance = distance(world.xyz, quarn_ShadowFadeCenterAndType.xyz);
  highp vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y +
                     (_World2Shadow2 * world) * weights.z + (_World2Shadow3 * world) * weights.w;
  highp float lit = 0.0;
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x)
      lit += Lookup(coord.xyz + vec3(vec2(float(x), float(y)) * _ShadowMapTexture_TexelSize.xy, 0.0));
  lit /= 25.0;
  highp float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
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
   SubProgram "gles " { Keywords { "SHADOWS_SPLIT_SPHERES" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "SHADOWS_SPLIT_SPHERES" } "!!GLES3" }
   SubProgram "gles " { Keywords { "SHADOWS_SPLIT_SPHERES" "SHADOWS_NATIVE" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "SHADOWS_SPLIT_SPHERES" "SHADOWS_NATIVE" } "!!GLES3" }
  }
 }
}
}
