// The texture times the colour, lit by the main directional light
// (_LightColor0 from the direction _WorldSpaceLightPos0, N.L per vertex with
// normals taken to world space) plus the ambient light.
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
  }
  Program "fp" {
   SubProgram "gles " { "!!GLES" }
   SubProgram "gles3 " { "!!GLES3" }
  }
 }
}
}
