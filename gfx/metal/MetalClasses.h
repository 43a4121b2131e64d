#pragma once
// The Metal descriptor classes the device makes its descriptors from; they
// are looked up by name in the framework bundle when the device is made.
#include "platform/metal/Metal.h"

// The descriptor classes, looked up by name in the framework bundle.
enum MetalClass
{
    kClassDepthStencilDescriptor,
    kClassStencilDescriptor,
    kClassRenderPipelineDescriptor,
    kClassRenderPipelineColorAttachmentDescriptor,
    kClassRenderPassDescriptor,
    kClassRenderPassAttachmentDescriptor,
    kClassRenderPassColorAttachmentDescriptor,
    kClassRenderPassDepthAttachmentDescriptor,
    kClassRenderPassStencilAttachmentDescriptor,
    kClassSamplerDescriptor,
    kClassVertexDescriptor,
    kClassVertexAttributeDescriptor,
    kClassVertexBufferLayoutDescriptor,
    kClassTextureDescriptor,
    kMetalClassCount
};
inline const char* const kMetalClassNames[kMetalClassCount] = {
    "MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor"};

template <class T>
inline mtl::Ref<T> MakeDescriptor(const mtl::Class* const* classes, MetalClass which)
{
    return classes[which] != nullptr ? classes[which]->make<T>() : mtl::Ref<T>();
}

