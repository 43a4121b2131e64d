// Packs the camera's depth (linear 0..1, from the depth texture) and its
// view-space normals (from the normals target) into one texture: the normal's
// x and y scaled to 0..1 in red and green, the depth in blue and alpha as a
// two-byte fraction.
Shader "Hidden/Internal-CombineDepthNormals" {
SubShader {
 Pass {
  ZTest Always Cull Off ZWrite Off
  Program "vp" {
   SubProgram "gles " { "!!GLES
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
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 quarn_MatrixV;
varying highp vec2 xlv_TEXCOORD0;
void main() {
  highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, xlv_TEXCOORD0).x + _ZBufferParams.y);
  highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, xlv_TEXCOORD0).xyz * 2.0 - 1.0);
  highp vec3 view = (quarn_MatrixV * vec4(normal, 0.0)).xyz;
  highp vec2 packed = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.9999));
  packed.x -= packed.y / 255.0;
  gl_FragColor = vec4(view.xy * 0.5 + 0.5, packed);
}
#endif
"
   }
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
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 quarn_MatrixV;
in highp vec2 xlv_TEXCOORD0;
void main() {
  highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, xlv_TEXCOORD0).x + _ZBufferParams.y);
  highp vec3 normal = normalize(texture(_CameraNormalsTexture, xlv_TEXCOORD0).xyz * 2.0 - 1.0);
  highp vec3 view = (quarn_MatrixV * vec4(normal, 0.0)).xyz;
  highp vec2 packed = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.9999));
  packed.x -= packed.y / 255.0;
  _glesFragData = vec4(view.xy * 0.5 + 0.5, packed);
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
