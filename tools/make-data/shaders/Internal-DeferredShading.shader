// Deferred shading. Pass 0 lights the pixels of the geometry targets: the
// albedo of target 0 times each light's diffuse term at the world normal of
// target 2 (directional lights with "SHADOWS_SCREEN" times the screen-space
// shadow texture, spot lights with "SHADOWS_DEPTH" times their own shadow
// map through _World2Shadow, compared natively with "SHADOWS_NATIVE", point
// lights with "SHADOWS_CUBE" times their cube of caster distances),
// blended by _SrcBlend/_DstBlend into target 3. The view position is
// rebuilt with -z forward; _CameraToWorld takes +z forward. Without high
// dynamic range target 3 holds exp2(-light) (blend DstColor Zero, lights
// multiply in); with it ("QUARN_HDR_ON") the plain light (blend One One).
// Pass 1 draws target
// 3, decoded, into the camera target over the pixels of deferred objects
// (stencil bit _StencilNonBackground).
Shader "Hidden/Internal-DeferredShading" {
Properties {
 _LightTexture0 ("", any) = "" {}
 _LightTextureB0 ("", 2D) = "" {}
 _ShadowMapTexture ("", any) = "" {}
 _SrcBlend ("", Float) = 1
 _DstBlend ("", Float) = 1
}
SubShader {
 Pass {
  ZWrite Off
  Blend [_SrcBlend] [_DstBlend]
  Program "vp" {
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" } "!!GLES3
#version 300 es
#define LIGHT_DIRECTIONAL 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "POINT" } "!!GLES3
#version 300 es
#define LIGHT_POINT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES3
#version 300 es
#define LIGHT_POINT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp samplerCube _ShadowMapTexture;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#ifdef SHADOWS_CUBE
  // The point light's cube holds the distance of the nearest caster in
  // each direction, over the range: anything farther lies in shadow.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float nearest = texture(_ShadowMapTexture, fromLight).r;
  attenuation *= length(fromLight) * _LightPositionRange.w <= nearest ? 1.0 : _LightShadowData.x;
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SPOT" } "!!GLES3
#version 300 es
#define LIGHT_SPOT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES3
#version 300 es
#define LIGHT_SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp sampler2D _ShadowMapTexture;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#ifdef SHADOWS_DEPTH
  // The spot light's map seen through its projection: a receiver farther
  // than the nearest caster lies in shadow.
  highp vec4 shadowCoord = _World2Shadow * vec4(world, 1.0);
  highp vec3 coord = shadowCoord.xyz / shadowCoord.w;
  attenuation *= coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3
#version 300 es
#define LIGHT_SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp sampler2DShadow _ShadowMapTexture;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#ifdef SHADOWS_DEPTH
  // The spot light's map seen through its projection: a receiver farther
  // than the nearest caster lies in shadow.
  highp vec4 shadowCoord = _World2Shadow * vec4(world, 1.0);
  highp vec3 coord = shadowCoord.xyz / shadowCoord.w;
  attenuation *= mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord));
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" "QUARN_HDR_ON" } "!!GLES3
#version 300 es
#define LIGHT_DIRECTIONAL 1
#define CAMERA_HDR 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "POINT" "QUARN_HDR_ON" } "!!GLES3
#version 300 es
#define LIGHT_POINT 1
#define CAMERA_HDR 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_CUBE" "QUARN_HDR_ON" } "!!GLES3
#version 300 es
#define LIGHT_POINT 1
#define SHADOWS_CUBE 1
#define CAMERA_HDR 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp samplerCube _ShadowMapTexture;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#ifdef SHADOWS_CUBE
  // The point light's cube holds the distance of the nearest caster in
  // each direction, over the range: anything farther lies in shadow.
  highp vec3 fromLight = world - _LightPositionRange.xyz;
  highp float nearest = texture(_ShadowMapTexture, fromLight).r;
  attenuation *= length(fromLight) * _LightPositionRange.w <= nearest ? 1.0 : _LightShadowData.x;
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SPOT" "QUARN_HDR_ON" } "!!GLES3
#version 300 es
#define LIGHT_SPOT 1
#define CAMERA_HDR 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" "QUARN_HDR_ON" } "!!GLES3
#version 300 es
#define LIGHT_SPOT 1
#define SHADOWS_DEPTH 1
#define CAMERA_HDR 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp sampler2D _ShadowMapTexture;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#ifdef SHADOWS_DEPTH
  // The spot light's map seen through its projection: a receiver farther
  // than the nearest caster lies in shadow.
  highp vec4 shadowCoord = _World2Shadow * vec4(world, 1.0);
  highp vec3 coord = shadowCoord.xyz / shadowCoord.w;
  attenuation *= coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" "QUARN_HDR_ON" } "!!GLES3
#version 300 es
#define LIGHT_SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define CAMERA_HDR 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp sampler2DShadow _ShadowMapTexture;
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#ifdef SHADOWS_DEPTH
  // The spot light's map seen through its projection: a receiver farther
  // than the nearest caster lies in shadow.
  highp vec4 shadowCoord = _World2Shadow * vec4(world, 1.0);
  highp vec3 coord = shadowCoord.xyz / shadowCoord.w;
  attenuation *= mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord));
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES3
#version 300 es
#define LIGHT_DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
#ifdef SHADOWS_SCREEN
uniform sampler2D _ShadowMapTexture;
#endif
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#ifdef SHADOWS_SCREEN
  attenuation *= texture(_ShadowMapTexture, uv).r;
#endif
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" "QUARN_HDR_ON" } "!!GLES3
#version 300 es
#define LIGHT_DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#define CAMERA_HDR 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
out highp vec4 xlv_SCREEN;
out highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture2;
uniform sampler2D _CameraGBufferTexture0;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
#ifdef SHADOWS_SCREEN
uniform sampler2D _ShadowMapTexture;
#endif
in highp vec4 xlv_SCREEN;
in highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#ifdef SHADOWS_SCREEN
  attenuation *= texture(_ShadowMapTexture, uv).r;
#endif
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  highp vec3 lit = texture(_CameraGBufferTexture0, uv).rgb * light;
#ifdef CAMERA_HDR
  _glesFragData = vec4(lit, 0.0);
#else
  _glesFragData = exp2(-vec4(lit, 0.0));
#endif
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "POINT" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" "QUARN_HDR_ON" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "POINT" "QUARN_HDR_ON" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_CUBE" "QUARN_HDR_ON" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" "QUARN_HDR_ON" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" "QUARN_HDR_ON" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" "QUARN_HDR_ON" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" "QUARN_HDR_ON" } "!!GLES3" }
  }
 }
 Pass {
  ZTest Always Cull Off ZWrite Off
  Stencil { Ref [_StencilNonBackground] ReadMask [_StencilNonBackground] Comp Equal Pass Keep Fail Keep ZFail Keep }
  Program "vp" {
   SubProgram "gles3 " { "!!GLES3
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
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _LightBuffer;
in highp vec2 xlv_TEXCOORD0;
void main() {
  highp vec4 encoded = max(texture(_LightBuffer, xlv_TEXCOORD0), vec4(1e-4));
  _glesFragData = vec4(-log2(encoded.rgb), 1.0);
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles3 " { "!!GLES3" }
  }
 }
}
}
