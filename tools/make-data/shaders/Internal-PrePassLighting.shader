// The lights of the legacy deferred path: each light's diffuse term at a
// pixel, from the depth texture and the world normals of the base pass, into
// the light buffer. Pass 0 (low dynamic range) stores exp2(-light), so the
// lights multiply into a buffer cleared to white; pass 1 (high dynamic
// range) adds the light into a buffer cleared to black. Specular light is
// not accumulated. The light type comes from its keyword; a directional
// light with "SHADOWS_SCREEN" is attenuated by the screen-space shadow
// texture, a spot light with "SHADOWS_DEPTH" by its own shadow map seen
// through _World2Shadow (compared natively with "SHADOWS_NATIVE"), a point
// light with "SHADOWS_CUBE" by its cube of caster distances. The view
// position is rebuilt with -z forward; _CameraToWorld takes +z forward.
Shader "Hidden/Internal-PrePassLighting" {
Properties {
 _LightTexture0 ("", any) = "" {}
 _LightTextureB0 ("", 2D) = "" {}
 _ShadowMapTexture ("", any) = "" {}
}
SubShader {
 Pass {
  ZWrite Off
  Blend DstColor Zero
  Program "vp" {
   SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES
#define LIGHT_DIRECTIONAL 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "POINT" } "!!GLES
#define LIGHT_POINT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES
#define LIGHT_POINT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp samplerCube _ShadowMapTexture;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  highp float nearest = textureCube(_ShadowMapTexture, fromLight).r;
  attenuation *= length(fromLight) * _LightPositionRange.w <= nearest ? 1.0 : _LightShadowData.x;
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SPOT" } "!!GLES
#define LIGHT_SPOT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES
#define LIGHT_SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp sampler2D _ShadowMapTexture;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  attenuation *= coord.z <= texture2D(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES
#extension GL_EXT_shadow_samplers : enable
#define LIGHT_SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp sampler2DShadow _ShadowMapTexture;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  attenuation *= mix(_LightShadowData.x, 1.0, shadow2DEXT(_ShadowMapTexture, coord));
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
"
   }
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = exp2(-vec4(light, 0.0));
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = exp2(-vec4(light, 0.0));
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = exp2(-vec4(light, 0.0));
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = exp2(-vec4(light, 0.0));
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = exp2(-vec4(light, 0.0));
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = exp2(-vec4(light, 0.0));
}
#endif
"
   }
   SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES
#define LIGHT_DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
#ifdef SHADOWS_SCREEN
uniform sampler2D _ShadowMapTexture;
#endif
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#ifdef SHADOWS_SCREEN
  attenuation *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  gl_FragColor = exp2(-vec4(light, 0.0));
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = exp2(-vec4(light, 0.0));
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES" }
   SubProgram "gles " { Keywords { "POINT" } "!!GLES" }
   SubProgram "gles " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES" }
   SubProgram "gles " { Keywords { "SPOT" } "!!GLES" }
   SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES" }
   SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "POINT" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3" }
   SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES3" }
  }
 }
 Pass {
  ZWrite Off
  Blend One One
  Program "vp" {
   SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES
#define LIGHT_DIRECTIONAL 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  gl_FragColor = vec4(light, 0.0);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "POINT" } "!!GLES
#define LIGHT_POINT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  gl_FragColor = vec4(light, 0.0);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES
#define LIGHT_POINT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp samplerCube _ShadowMapTexture;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  highp float nearest = textureCube(_ShadowMapTexture, fromLight).r;
  attenuation *= length(fromLight) * _LightPositionRange.w <= nearest ? 1.0 : _LightShadowData.x;
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  gl_FragColor = vec4(light, 0.0);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SPOT" } "!!GLES
#define LIGHT_SPOT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  gl_FragColor = vec4(light, 0.0);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES
#define LIGHT_SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp sampler2D _ShadowMapTexture;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  attenuation *= coord.z <= texture2D(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  gl_FragColor = vec4(light, 0.0);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES
#extension GL_EXT_shadow_samplers : enable
#define LIGHT_SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp sampler2DShadow _ShadowMapTexture;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  attenuation *= mix(_LightShadowData.x, 1.0, shadow2DEXT(_ShadowMapTexture, coord));
#endif
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  gl_FragColor = vec4(light, 0.0);
}
#endif
"
   }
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = vec4(light, 0.0);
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = vec4(light, 0.0);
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = vec4(light, 0.0);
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = vec4(light, 0.0);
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = vec4(light, 0.0);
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = vec4(light, 0.0);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES
#define LIGHT_DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec4 position = glstate_matrix_mvp * _glesVertex;
  gl_Position = position;
  xlv_SCREEN = position;
  xlv_RAY = mix((glstate_matrix_modelview0 * _glesVertex).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
#ifdef SHADOWS_SCREEN
uniform sampler2D _ShadowMapTexture;
#endif
varying highp vec4 xlv_SCREEN;
varying highp vec3 xlv_RAY;
void main() {
  highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
  highp float depth = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
  highp vec3 view = xlv_RAY * (eye / max(-xlv_RAY.z, 1e-5));
  highp vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#ifdef LIGHT_DIRECTIONAL
  highp vec3 toLight = -_LightDir.xyz;
  highp float attenuation = 1.0;
#ifdef SHADOWS_SCREEN
  attenuation *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
  highp vec3 toLight = _LightPos.xyz - world;
  highp float distanceSq = dot(toLight, toLight) * _LightPos.w;
  highp float attenuation = distanceSq < 1.0 ? 1.0 / (1.0 + 25.0 * distanceSq) : 0.0;
#endif
  highp float diffuse = max(0.0, dot(normal, normalize(toLight))) * attenuation;
  highp vec3 light = _LightColor.rgb * diffuse;
  gl_FragColor = vec4(light, 0.0);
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
uniform sampler2D _CameraNormalsTexture;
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
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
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
  _glesFragData = vec4(light, 0.0);
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES" }
   SubProgram "gles " { Keywords { "POINT" } "!!GLES" }
   SubProgram "gles " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES" }
   SubProgram "gles " { Keywords { "SPOT" } "!!GLES" }
   SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES" }
   SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "POINT" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3" }
   SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES3" }
  }
 }
}
}
