// The texture times the colour, lit by the main directional light
// (_LightColor0 from the direction _WorldSpaceLightPos0, N.L per vertex with
// normals taken to world space) plus the ambient light; each further pixel
// light adds its colour times N.L per pixel, attenuated through
// _LightTexture0 at the light-space position from _LightMatrix0 (the falloff
// ramp for point lights, the cookie for the others). A lightmapped object
// (LIGHTMAP_ON) shows the texture times the colour times its decoded baked
// lightmap, read at the texture coordinates placed by quarn_LightmapST (the
// built-in meshes carry one set of coordinates); where the main light's
// real-time shadow falls on it (LIGHTMAP_ON with SHADOWS_SCREEN or
// SHADOWS_DEPTH, natively compared with SHADOWS_NATIVE), the baked light is
// scaled by the shadow's attenuation, 1 outside it. An object of the real-time
// GI (DYNAMICLIGHTMAP_ON) takes its light from the dynamic lightmap alone:
// the RGBM texel decoded as rgb times a times quarn_DynamicLightmap_HDR.x,
// read at the coordinates placed by quarn_DynamicLightmapST. The main light's term is
// shadowed by the screen-space shadow texture (SHADOWS_SCREEN) or by the
// shadow map itself (SHADOWS_DEPTH, compared natively with SHADOWS_NATIVE);
// the shadow-caster pass writes depth, pushed back by the light's bias; for
// a point light's cube (SHADOWS_CUBE) it writes the distance from the light
// plus the bias, over the range (_LightPositionRange.w). The meta pass
// draws the object into the real-time GI's albedo target: each vertex at its
// texture coordinates placed by quarn_DynamicLightmapST (or quarn_LightmapST,
// as quarn_MetaVertexControl picks), the texture times the colour as albedo
// (raised to quarn_OneOverOutputBoost, so that an albedo boost above 1
// brightens it, and kept at or below quarn_MaxOutputValue so that no surface
// gives back more light than it receives); the object has no emission, so
// the emission render gets black.
Shader "Legacy Shaders/Diffuse" {
Properties {
 _Color ("Main Color", Color) = (1, 1, 1, 1)
 _MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
 Tags { "RenderType"="Opaque" }
 Pass {
  Name "FORWARD"
  Tags { "LightMode"="ForwardBase" }
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec3 xlv_COLOR;
void main() {
  highp vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp float diffuse = max(0.0, dot(normal, normalize(_WorldSpaceLightPos0.xyz)));
  xlv_COLOR = _LightColor0.rgb * diffuse + glstate_lightmodel_ambient.rgb;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec3 xlv_COLOR;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  gl_FragColor = vec4(albedo.rgb * xlv_COLOR, albedo.a);
}
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out lowp vec3 xlv_COLOR;
void main() {
  highp vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp float diffuse = max(0.0, dot(normal, normalize(_WorldSpaceLightPos0.xyz)));
  xlv_COLOR = _LightColor0.rgb * diffuse + glstate_lightmodel_ambient.rgb;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
in highp vec2 xlv_TEXCOORD0;
in lowp vec3 xlv_COLOR;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  _glesFragData = vec4(albedo.rgb * xlv_COLOR, albedo.a);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "LIGHTMAP_ON" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_LightmapST;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  xlv_TEXCOORD1 = _glesMultiTexCoord0.xy * quarn_LightmapST.xy + quarn_LightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D quarn_Lightmap;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_Lightmap_HDR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec3 baked = texture2D(quarn_Lightmap, xlv_TEXCOORD1).rgb * quarn_Lightmap_HDR.x;
  gl_FragColor = vec4(albedo.rgb * baked, albedo.a);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "LIGHTMAP_ON" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_LightmapST;
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  xlv_TEXCOORD1 = _glesMultiTexCoord0.xy * quarn_LightmapST.xy + quarn_LightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform sampler2D quarn_Lightmap;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_Lightmap_HDR;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec3 baked = texture(quarn_Lightmap, xlv_TEXCOORD1).rgb * quarn_Lightmap_HDR.x;
  _glesFragData = vec4(albedo.rgb * baked, albedo.a);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "DYNAMICLIGHTMAP_ON" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_DynamicLightmapST;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  xlv_TEXCOORD1 = _glesMultiTexCoord0.xy * quarn_DynamicLightmapST.xy + quarn_DynamicLightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D quarn_DynamicLightmap;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_DynamicLightmap_HDR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec4 rgbm = texture2D(quarn_DynamicLightmap, xlv_TEXCOORD1);
  mediump vec3 realtime = rgbm.rgb * (rgbm.a * quarn_DynamicLightmap_HDR.x);
  gl_FragColor = vec4(albedo.rgb * realtime, albedo.a);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "DYNAMICLIGHTMAP_ON" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_DynamicLightmapST;
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  xlv_TEXCOORD1 = _glesMultiTexCoord0.xy * quarn_DynamicLightmapST.xy + quarn_DynamicLightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform sampler2D quarn_DynamicLightmap;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_DynamicLightmap_HDR;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec4 rgbm = texture(quarn_DynamicLightmap, xlv_TEXCOORD1);
  mediump vec3 realtime = rgbm.rgb * (rgbm.a * quarn_DynamicLightmap_HDR.x);
  _glesFragData = vec4(albedo.rgb * realtime, albedo.a);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SHADOWS_SCREEN" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec3 xlv_COLOR;
varying lowp vec3 xlv_AMBIENT;
varying highp vec4 xlv_SHADOW;
void main() {
  highp vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp float diffuse = max(0.0, dot(normal, normalize(_WorldSpaceLightPos0.xyz)));
  xlv_COLOR = _LightColor0.rgb * diffuse;
  xlv_AMBIENT = glstate_lightmodel_ambient.rgb;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = gl_Position;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp sampler2D _ShadowMapTexture;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec3 xlv_COLOR;
varying lowp vec3 xlv_AMBIENT;
varying highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  lowp float shadow = texture2D(_ShadowMapTexture, xlv_SHADOW.xy / xlv_SHADOW.w * 0.5 + 0.5).r;
  gl_FragColor = vec4(albedo.rgb * (xlv_COLOR * shadow + xlv_AMBIENT), albedo.a);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SHADOWS_SCREEN" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out lowp vec3 xlv_COLOR;
out lowp vec3 xlv_AMBIENT;
out highp vec4 xlv_SHADOW;
void main() {
  highp vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp float diffuse = max(0.0, dot(normal, normalize(_WorldSpaceLightPos0.xyz)));
  xlv_COLOR = _LightColor0.rgb * diffuse;
  xlv_AMBIENT = glstate_lightmodel_ambient.rgb;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = gl_Position;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp sampler2D _ShadowMapTexture;
in highp vec2 xlv_TEXCOORD0;
in lowp vec3 xlv_COLOR;
in lowp vec3 xlv_AMBIENT;
in highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  lowp float shadow = texture(_ShadowMapTexture, xlv_SHADOW.xy / xlv_SHADOW.w * 0.5 + 0.5).r;
  _glesFragData = vec4(albedo.rgb * (xlv_COLOR * shadow + xlv_AMBIENT), albedo.a);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SHADOWS_DEPTH" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp mat4 _World2Shadow;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec3 xlv_COLOR;
varying lowp vec3 xlv_AMBIENT;
varying highp vec4 xlv_SHADOW;
void main() {
  highp vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp float diffuse = max(0.0, dot(normal, normalize(_WorldSpaceLightPos0.xyz)));
  xlv_COLOR = _LightColor0.rgb * diffuse;
  xlv_AMBIENT = glstate_lightmodel_ambient.rgb;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec3 xlv_COLOR;
varying lowp vec3 xlv_AMBIENT;
varying highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  highp vec3 coord = xlv_SHADOW.xyz / xlv_SHADOW.w;
  lowp float shadow = coord.z <= texture2D(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
  gl_FragColor = vec4(albedo.rgb * (xlv_COLOR * shadow + xlv_AMBIENT), albedo.a);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp mat4 _World2Shadow;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out lowp vec3 xlv_COLOR;
out lowp vec3 xlv_AMBIENT;
out highp vec4 xlv_SHADOW;
void main() {
  highp vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp float diffuse = max(0.0, dot(normal, normalize(_WorldSpaceLightPos0.xyz)));
  xlv_COLOR = _LightColor0.rgb * diffuse;
  xlv_AMBIENT = glstate_lightmodel_ambient.rgb;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
in highp vec2 xlv_TEXCOORD0;
in lowp vec3 xlv_COLOR;
in lowp vec3 xlv_AMBIENT;
in highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  highp vec3 coord = xlv_SHADOW.xyz / xlv_SHADOW.w;
  lowp float shadow = coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
  _glesFragData = vec4(albedo.rgb * (xlv_COLOR * shadow + xlv_AMBIENT), albedo.a);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
"!!GLES
#extension GL_EXT_shadow_samplers : enable
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp mat4 _World2Shadow;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec3 xlv_COLOR;
varying lowp vec3 xlv_AMBIENT;
varying highp vec4 xlv_SHADOW;
void main() {
  highp vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp float diffuse = max(0.0, dot(normal, normalize(_WorldSpaceLightPos0.xyz)));
  xlv_COLOR = _LightColor0.rgb * diffuse;
  xlv_AMBIENT = glstate_lightmodel_ambient.rgb;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
varying highp vec2 xlv_TEXCOORD0;
varying lowp vec3 xlv_COLOR;
varying lowp vec3 xlv_AMBIENT;
varying highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  highp vec3 coord = xlv_SHADOW.xyz / xlv_SHADOW.w;
  lowp float shadow = mix(_LightShadowData.x, 1.0, shadow2DEXT(_ShadowMapTexture, coord));
  gl_FragColor = vec4(albedo.rgb * (xlv_COLOR * shadow + xlv_AMBIENT), albedo.a);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp mat4 _World2Shadow;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out lowp vec3 xlv_COLOR;
out lowp vec3 xlv_AMBIENT;
out highp vec4 xlv_SHADOW;
void main() {
  highp vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp float diffuse = max(0.0, dot(normal, normalize(_WorldSpaceLightPos0.xyz)));
  xlv_COLOR = _LightColor0.rgb * diffuse;
  xlv_AMBIENT = glstate_lightmodel_ambient.rgb;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
in highp vec2 xlv_TEXCOORD0;
in lowp vec3 xlv_COLOR;
in lowp vec3 xlv_AMBIENT;
in highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  highp vec3 coord = xlv_SHADOW.xyz / xlv_SHADOW.w;
  lowp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord));
  _glesFragData = vec4(albedo.rgb * (xlv_COLOR * shadow + xlv_AMBIENT), albedo.a);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "LIGHTMAP_ON" "SHADOWS_SCREEN" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_LightmapST;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
varying highp vec4 xlv_SHADOW;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  xlv_TEXCOORD1 = _glesMultiTexCoord0.xy * quarn_LightmapST.xy + quarn_LightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = gl_Position;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D quarn_Lightmap;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_Lightmap_HDR;
uniform highp sampler2D _ShadowMapTexture;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
varying highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec3 baked = texture2D(quarn_Lightmap, xlv_TEXCOORD1).rgb * quarn_Lightmap_HDR.x;
  lowp float shadow = texture2D(_ShadowMapTexture, xlv_SHADOW.xy / xlv_SHADOW.w * 0.5 + 0.5).r;
  gl_FragColor = vec4(albedo.rgb * baked * shadow, albedo.a);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "LIGHTMAP_ON" "SHADOWS_SCREEN" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_LightmapST;
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
out highp vec4 xlv_SHADOW;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  xlv_TEXCOORD1 = _glesMultiTexCoord0.xy * quarn_LightmapST.xy + quarn_LightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = gl_Position;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform sampler2D quarn_Lightmap;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_Lightmap_HDR;
uniform highp sampler2D _ShadowMapTexture;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
in highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec3 baked = texture(quarn_Lightmap, xlv_TEXCOORD1).rgb * quarn_Lightmap_HDR.x;
  lowp float shadow = texture(_ShadowMapTexture, xlv_SHADOW.xy / xlv_SHADOW.w * 0.5 + 0.5).r;
  _glesFragData = vec4(albedo.rgb * baked * shadow, albedo.a);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "LIGHTMAP_ON" "SHADOWS_DEPTH" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_LightmapST;
uniform highp mat4 _World2Shadow;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
varying highp vec4 xlv_SHADOW;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  xlv_TEXCOORD1 = _glesMultiTexCoord0.xy * quarn_LightmapST.xy + quarn_LightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D quarn_Lightmap;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_Lightmap_HDR;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
varying highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec3 baked = texture2D(quarn_Lightmap, xlv_TEXCOORD1).rgb * quarn_Lightmap_HDR.x;
  highp vec3 coord = xlv_SHADOW.xyz / xlv_SHADOW.w;
  lowp float shadow = coord.z <= texture2D(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
  gl_FragColor = vec4(albedo.rgb * baked * shadow, albedo.a);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "LIGHTMAP_ON" "SHADOWS_DEPTH" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_LightmapST;
uniform highp mat4 _World2Shadow;
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
out highp vec4 xlv_SHADOW;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  xlv_TEXCOORD1 = _glesMultiTexCoord0.xy * quarn_LightmapST.xy + quarn_LightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform sampler2D quarn_Lightmap;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_Lightmap_HDR;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
in highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec3 baked = texture(quarn_Lightmap, xlv_TEXCOORD1).rgb * quarn_Lightmap_HDR.x;
  highp vec3 coord = xlv_SHADOW.xyz / xlv_SHADOW.w;
  lowp float shadow = coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
  _glesFragData = vec4(albedo.rgb * baked * shadow, albedo.a);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "LIGHTMAP_ON" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
"!!GLES
#extension GL_EXT_shadow_samplers : enable
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_LightmapST;
uniform highp mat4 _World2Shadow;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
varying highp vec4 xlv_SHADOW;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  xlv_TEXCOORD1 = _glesMultiTexCoord0.xy * quarn_LightmapST.xy + quarn_LightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D quarn_Lightmap;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_Lightmap_HDR;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
varying highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec3 baked = texture2D(quarn_Lightmap, xlv_TEXCOORD1).rgb * quarn_Lightmap_HDR.x;
  highp vec3 coord = xlv_SHADOW.xyz / xlv_SHADOW.w;
  lowp float shadow = mix(_LightShadowData.x, 1.0, shadow2DEXT(_ShadowMapTexture, coord));
  gl_FragColor = vec4(albedo.rgb * baked * shadow, albedo.a);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "LIGHTMAP_ON" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_LightmapST;
uniform highp mat4 _World2Shadow;
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
out highp vec4 xlv_SHADOW;
void main() {
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  xlv_TEXCOORD1 = _glesMultiTexCoord0.xy * quarn_LightmapST.xy + quarn_LightmapST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_SHADOW = _World2Shadow * (_Object2World * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform sampler2D quarn_Lightmap;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_Lightmap_HDR;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
in highp vec4 xlv_SHADOW;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  mediump vec3 baked = texture(quarn_Lightmap, xlv_TEXCOORD1).rgb * quarn_Lightmap_HDR.x;
  highp vec3 coord = xlv_SHADOW.xyz / xlv_SHADOW.w;
  lowp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord));
  _glesFragData = vec4(albedo.rgb * baked * shadow, albedo.a);
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
   SubProgram "gles " { Keywords { "LIGHTMAP_ON" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "LIGHTMAP_ON" } "!!GLES3" }
   SubProgram "gles " { Keywords { "DYNAMICLIGHTMAP_ON" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "DYNAMICLIGHTMAP_ON" } "!!GLES3" }
   SubProgram "gles " { Keywords { "SHADOWS_SCREEN" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "SHADOWS_SCREEN" } "!!GLES3" }
   SubProgram "gles " { Keywords { "SHADOWS_DEPTH" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } "!!GLES3" }
   SubProgram "gles " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3" }
   SubProgram "gles " { Keywords { "LIGHTMAP_ON" "SHADOWS_SCREEN" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "LIGHTMAP_ON" "SHADOWS_SCREEN" } "!!GLES3" }
   SubProgram "gles " { Keywords { "LIGHTMAP_ON" "SHADOWS_DEPTH" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "LIGHTMAP_ON" "SHADOWS_DEPTH" } "!!GLES3" }
   SubProgram "gles " { Keywords { "LIGHTMAP_ON" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "LIGHTMAP_ON" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3" }
  }
 }
 Pass {
  Name "FORWARD"
  Tags { "LightMode"="ForwardAdd" }
  ZWrite Off
  Blend One One
  Program "vp" {
   SubProgram "gles " { Keywords { "POINT" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main() {
  xlv_WORLD = (_Object2World * _glesVertex).xyz;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLD, 1.0)).xyz;
  highp float attenuation = texture2D(_LightTexture0, vec2(dot(lightCoord, lightCoord))).a;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight))) * attenuation;
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * diffuse, 0.0);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "SPOT" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main() {
  xlv_WORLD = (_Object2World * _glesVertex).xyz;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
highp float Falloff(highp float x) {
  highp float a = 1.0 / (1.0 + 25.0 * x);
  return x < 0.64 ? a : (x > 1.0 ? 0.0 : a * ((x - 0.64) / -0.36 + 1.0));
}
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  highp vec4 lightCoord = _LightMatrix0 * vec4(xlv_WORLD, 1.0);
  highp float attenuation = lightCoord.z > 0.0 ? texture2D(_LightTexture0, lightCoord.xy / lightCoord.w + 0.5).a * Falloff(dot(lightCoord.xyz, lightCoord.xyz)) : 0.0;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight))) * attenuation;
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * diffuse, 0.0);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "DIRECTIONAL" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main() {
  xlv_WORLD = (_Object2World * _glesVertex).xyz;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  highp float attenuation = 1.0;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight))) * attenuation;
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * diffuse, 0.0);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "POINT_COOKIE" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main() {
  xlv_WORLD = (_Object2World * _glesVertex).xyz;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform samplerCube _LightTexture0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
highp float Falloff(highp float x) {
  highp float a = 1.0 / (1.0 + 25.0 * x);
  return x < 0.64 ? a : (x > 1.0 ? 0.0 : a * ((x - 0.64) / -0.36 + 1.0));
}
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLD, 1.0)).xyz;
  highp float attenuation = textureCube(_LightTexture0, lightCoord).a * Falloff(dot(lightCoord, lightCoord));
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight))) * attenuation;
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * diffuse, 0.0);
}
#endif
"
   }
   SubProgram "gles " { Keywords { "DIRECTIONAL_COOKIE" }
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main() {
  xlv_WORLD = (_Object2World * _glesVertex).xyz;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_WORLD;
varying highp vec3 xlv_NORMAL;
void main() {
  lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
  highp float attenuation = texture2D(_LightTexture0, (_LightMatrix0 * vec4(xlv_WORLD, 1.0)).xy).a;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight))) * attenuation;
  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * diffuse, 0.0);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "POINT" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main() {
  xlv_WORLD = (_Object2World * _glesVertex).xyz;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLD, 1.0)).xyz;
  highp float attenuation = texture(_LightTexture0, vec2(dot(lightCoord, lightCoord))).a;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight))) * attenuation;
  _glesFragData = vec4(albedo.rgb * _LightColor0.rgb * diffuse, 0.0);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "SPOT" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main() {
  xlv_WORLD = (_Object2World * _glesVertex).xyz;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
highp float Falloff(highp float x) {
  highp float a = 1.0 / (1.0 + 25.0 * x);
  return x < 0.64 ? a : (x > 1.0 ? 0.0 : a * ((x - 0.64) / -0.36 + 1.0));
}
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  highp vec4 lightCoord = _LightMatrix0 * vec4(xlv_WORLD, 1.0);
  highp float attenuation = lightCoord.z > 0.0 ? texture(_LightTexture0, lightCoord.xy / lightCoord.w + 0.5).a * Falloff(dot(lightCoord.xyz, lightCoord.xyz)) : 0.0;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight))) * attenuation;
  _glesFragData = vec4(albedo.rgb * _LightColor0.rgb * diffuse, 0.0);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main() {
  xlv_WORLD = (_Object2World * _glesVertex).xyz;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  highp float attenuation = 1.0;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight))) * attenuation;
  _glesFragData = vec4(albedo.rgb * _LightColor0.rgb * diffuse, 0.0);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "POINT_COOKIE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main() {
  xlv_WORLD = (_Object2World * _glesVertex).xyz;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform samplerCube _LightTexture0;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
highp float Falloff(highp float x) {
  highp float a = 1.0 / (1.0 + 25.0 * x);
  return x < 0.64 ? a : (x > 1.0 ? 0.0 : a * ((x - 0.64) / -0.36 + 1.0));
}
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLD, 1.0)).xyz;
  highp float attenuation = texture(_LightTexture0, lightCoord).a * Falloff(dot(lightCoord, lightCoord));
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight))) * attenuation;
  _glesFragData = vec4(albedo.rgb * _LightColor0.rgb * diffuse, 0.0);
}
#endif
"
   }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL_COOKIE" }
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_WORLD;
out highp vec3 xlv_NORMAL;
void main() {
  xlv_WORLD = (_Object2World * _glesVertex).xyz;
  xlv_NORMAL = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_WORLD;
in highp vec3 xlv_NORMAL;
void main() {
  lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
  highp float attenuation = texture(_LightTexture0, (_LightMatrix0 * vec4(xlv_WORLD, 1.0)).xy).a;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w;
  highp float diffuse = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight))) * attenuation;
  _glesFragData = vec4(albedo.rgb * _LightColor0.rgb * diffuse, 0.0);
}
#endif
"
   }
  }
  Program "fp" {
   SubProgram "gles " { Keywords { "POINT" } "!!GLES" }
   SubProgram "gles " { Keywords { "SPOT" } "!!GLES" }
   SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES" }
   SubProgram "gles " { Keywords { "POINT_COOKIE" } "!!GLES" }
   SubProgram "gles " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES" }
   SubProgram "gles3 " { Keywords { "POINT" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "SPOT" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "POINT_COOKIE" } "!!GLES3" }
   SubProgram "gles3 " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES3" }
  }
 }
 Pass {
  Name "SHADOWCASTER"
  Tags { "LightMode"="ShadowCaster" }
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp mat4 quarn_MatrixVP;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 quarn_LightShadowBias;
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
void main() {
  highp vec4 world = _Object2World * _glesVertex;
  if (quarn_LightShadowBias.z != 0.0) {
    // Inwards along the normal, the more the surface faces away from the
    // light: grazing surfaces need the most to keep off their own shadow.
    highp vec3 n = normalize((vec4(_glesNormal, 0.0) * _World2Object).xyz);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - world.xyz * _WorldSpaceLightPos0.w);
    highp float c = dot(n, l);
    world.xyz -= n * (quarn_LightShadowBias.z * sqrt(max(1.0 - c * c, 0.0)));
  }
  gl_Position = quarn_MatrixVP * world;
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
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp mat4 quarn_MatrixVP;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 quarn_LightShadowBias;
in highp vec4 _glesVertex;
in highp vec3 _glesNormal;
void main() {
  highp vec4 world = _Object2World * _glesVertex;
  if (quarn_LightShadowBias.z != 0.0) {
    highp vec3 n = normalize((vec4(_glesNormal, 0.0) * _World2Object).xyz);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - world.xyz * _WorldSpaceLightPos0.w);
    highp float c = dot(n, l);
    world.xyz -= n * (quarn_LightShadowBias.z * sqrt(max(1.0 - c * c, 0.0)));
  }
  gl_Position = quarn_MatrixVP * world;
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
 Pass {
  Name "META"
  Tags { "LightMode"="Meta" }
  Cull Off
  Program "vp" {
   SubProgram "gles " {
"!!GLES
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_LightmapST;
uniform highp vec4 quarn_DynamicLightmapST;
uniform highp vec4 quarn_MetaVertexControl;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
void main() {
  highp vec2 uv = _glesMultiTexCoord0.xy;
  highp vec2 position = _glesVertex.xy;
  if (quarn_MetaVertexControl.x > 0.0)
    position = uv * quarn_LightmapST.xy + quarn_LightmapST.zw;
  if (quarn_MetaVertexControl.y > 0.0)
    position = uv * quarn_DynamicLightmapST.xy + quarn_DynamicLightmapST.zw;
  xlv_TEXCOORD0 = uv * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * vec4(position, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_MetaFragmentControl;
uniform mediump float quarn_OneOverOutputBoost;
uniform mediump float quarn_MaxOutputValue;
varying highp vec2 xlv_TEXCOORD0;
void main() {
  mediump vec3 albedo = (texture2D(_MainTex, xlv_TEXCOORD0) * _Color).rgb;
  mediump vec4 result = vec4(0.0, 0.0, 0.0, 1.0);
  if (quarn_MetaFragmentControl.x > 0.0)
    result.rgb = clamp(pow(max(albedo, vec3(0.0)), vec3(quarn_OneOverOutputBoost)), 0.0, quarn_MaxOutputValue);
  gl_FragColor = result;
}
#endif
"
   }
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 quarn_LightmapST;
uniform highp vec4 quarn_DynamicLightmapST;
uniform highp vec4 quarn_MetaVertexControl;
in highp vec4 _glesVertex;
in highp vec4 _glesMultiTexCoord0;
out highp vec2 xlv_TEXCOORD0;
void main() {
  highp vec2 uv = _glesMultiTexCoord0.xy;
  highp vec2 position = _glesVertex.xy;
  if (quarn_MetaVertexControl.x > 0.0)
    position = uv * quarn_LightmapST.xy + quarn_LightmapST.zw;
  if (quarn_MetaVertexControl.y > 0.0)
    position = uv * quarn_DynamicLightmapST.xy + quarn_DynamicLightmapST.zw;
  xlv_TEXCOORD0 = uv * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = glstate_matrix_mvp * vec4(position, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 quarn_MetaFragmentControl;
uniform mediump float quarn_OneOverOutputBoost;
uniform mediump float quarn_MaxOutputValue;
in highp vec2 xlv_TEXCOORD0;
void main() {
  mediump vec3 albedo = (texture(_MainTex, xlv_TEXCOORD0) * _Color).rgb;
  mediump vec4 result = vec4(0.0, 0.0, 0.0, 1.0);
  if (quarn_MetaFragmentControl.x > 0.0)
    result.rgb = clamp(pow(max(albedo, vec3(0.0)), vec3(quarn_OneOverOutputBoost)), 0.0, quarn_MaxOutputValue);
  _glesFragData = result;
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
