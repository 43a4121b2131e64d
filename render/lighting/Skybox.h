#pragma once
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"

class Camera;
class GfxDevice;
class VertexBuffer;
namespace Quarn
{
class Material;
}

// The sky, drawn after a camera's opaque geometry: a six-pass material on
// the six face quads of a cube (pass k on face k), any other material on a
// sphere. The geometry sits at the camera, scaled to just inside the far
// plane, with a projection whose far plane is at infinity.

// Draws the sky with the material for the camera; nothing without one.
void RenderSkybox(Quarn::Material* material, const Camera& camera);
// The sun of the render settings for the sky shader (its direction and
// colour; zero colour while a reflection probe renders), the fixed-function
// lights off and zero SH.
void SetupSkyboxLight(GfxDevice& device);
// One face quad with pass `face`, skipped when that pass draws nothing.
void RenderSkyboxSixSided(Quarn::Material& material, int face);
// The sphere once with every drawable pass of light mode always, vertex or
// forward base.
void RenderSkyboxSphere(Quarn::Material& material);

// Face quads: 36 vertices of 24 bytes (position, colour, texture coordinate
// 0 with two components), face k at vertices 6k..6k+5.
VertexBuffer* GetSkyboxFaceBuffer();
// Sky sphere: vertices of 28 bytes (position, colour, texture coordinate 0
// with three components equal to the position), made on first use.
VertexBuffer* GetSkySphereBuffer();
int GetSkySphereVertexCount();
// The sphere's triangle list as unit directions, three per triangle.
void BuildSkySphereDirections(dynamic_array<Vector3f>& out);
// Frees both device buffers; safe without a device and when called again.
void ReleaseSkyboxBuffers();

// The device objects the lighting code keeps, released at the player's
// clean-up: the two sky buffers.
void ReleaseLightingDeviceResources();
