/*
 * Keeps one list of GL functions as a macro and expands it into a struct of function pointers, so
 * the names, their types and their positions are written down in a single place. The typedefs come
 * first because the list refers to them by name; the list comes next, and the struct at the end
 * turns each entry into a member that starts as null. Position matters as much as name: reserved
 * entries take up room like real ones, and the closing assertion checks the total size. Other code
 * reaches a function through a struct object, as in api->gl.glObjectLabelKHR, and can test the
 * pointer to learn whether the function was found.
 */
#pragma once
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include <cstddef>

// The GL entry points the OpenGL ES device uses, in the order of its table.
// Each is looked up by name when a context is set up (GLESApi::LoadEntryPoints);
// one that is not found stays null and is never called. R(n) marks the slots
// that nothing fills.
//
// The OpenGL ES headers do not declare the desktop-only entry points; their
// types follow.
typedef void (GL_APIENTRYP PFNGLDRAWBUFFERPROC)(GLenum buffer);
// OpenGL ES core draws filled polygons only, so this pointer can be null on a working context and
// needs a test before use.
typedef void (GL_APIENTRYP PFNGLPOLYGONMODEPROC)(GLenum face, GLenum mode);
// The result is 64 bits wide because timer results count nanoseconds: a 32-bit value would wrap
// after about 4.29 seconds. The plain glGetQueryObjectuiv in the list has that 32-bit limit.
typedef void (GL_APIENTRYP PFNGLGETQUERYOBJECTUI64VPROC)(GLuint id, GLenum pname, GLuint64* params);
// Records the GPU time once the commands issued before it have completed, so it needs no begin and
// end pair. The value is read back later through the query object, which may not have its result
// ready at once.
typedef void (GL_APIENTRYP PFNGLQUERYCOUNTERPROC)(GLuint id, GLenum target);
// The number of floats read through the pointer depends on pname: four for the default outer
// tessellation levels, two for the inner ones. A shorter array would be read past its end.
typedef void (GL_APIENTRYP PFNGLPATCHPARAMETERFVPROC)(GLenum pname, const GLfloat* values);
// Both rectangles are given by two corners, not by a corner and a size: a 64 x 64 area at (10, 20)
// is passed as 10, 20, 74, 84. Swapping the corners on one axis mirrors the image. The
// framebuffers are named directly, so the current bindings stay as they are, and the name 0 means
// the default framebuffer.
typedef void (GL_APIENTRYP PFNGLBLITNAMEDFRAMEBUFFERPROC)(GLuint readFramebuffer, GLuint drawFramebuffer, GLint srcX0, GLint srcY0,
                                                          GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1,
                                                          GLint dstY1, GLbitfield mask, GLenum filter);
// The target still matters although the framebuffer is named: it tells whether completeness is
// judged for drawing or for reading. The result is GL_FRAMEBUFFER_COMPLETE on success; 0 means
// that the call itself failed.
typedef GLenum (GL_APIENTRYP PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC)(GLuint framebuffer, GLenum target);
// Writes through param without returning a status, so a caller that sets the variable beforehand
// can recognise a call that failed and wrote nothing.
typedef void (GL_APIENTRYP PFNGLGETNAMEDFRAMEBUFFERPARAMETERIVPROC)(GLuint framebuffer, GLenum pname, GLint* param);
// Asks about one attachment of a named framebuffer. Which values of pname are valid depends on
// what is attached, so the object type is the query to make first.
typedef void (GL_APIENTRYP PFNGLGETNAMEDFRAMEBUFFERATTACHMENTPARAMETERIVPROC)(GLuint framebuffer, GLenum attachment, GLenum pname,
                                                                              GLint* params);
// Unlike glGenRenderbuffers, which only reserves names until the first bind, this creates the
// objects at once. The named storage calls below need an existing object, so a name that was
// generated but never bound will not do for them.
typedef void (GL_APIENTRYP PFNGLCREATERENDERBUFFERSPROC)(GLsizei n, GLuint* renderbuffers);
// Allocates storage without touching the GL_RENDERBUFFER binding, so no bind has to be saved and
// restored around it. Calling it again on the same renderbuffer replaces the storage and loses the
// old contents.
typedef void (GL_APIENTRYP PFNGLNAMEDRENDERBUFFERSTORAGEPROC)(GLuint renderbuffer, GLenum internalformat, GLsizei width,
                                                              GLsizei height);
// The sample count is a request: the driver may allocate more samples than asked for. A count of 0
// gives ordinary single-sample storage.
typedef void (GL_APIENTRYP PFNGLNAMEDRENDERBUFFERSTORAGEMULTISAMPLEPROC)(GLuint renderbuffer, GLsizei samples,
                                                                         GLenum internalformat, GLsizei width, GLsizei height);
// Creates real buffer objects with no storage yet, ready for the named calls that follow. Names
// from glGenBuffers become objects only when first bound.
typedef void (GL_APIENTRYP PFNGLCREATEBUFFERSPROC)(GLsizei n, GLuint* buffers);
// Allocates a new store of the given size and drops the old one. A null data pointer is valid and
// leaves the contents undefined, which suits a buffer that is filled later.
typedef void (GL_APIENTRYP PFNGLNAMEDBUFFERDATAPROC)(GLuint buffer, GLsizeiptr size, const void* data, GLenum usage);
// Overwrites part of an existing store and cannot enlarge it: offset plus size must stay within
// the allocated size. With a store of 256 bytes, an offset of 192 leaves room for at most 64.
typedef void (GL_APIENTRYP PFNGLNAMEDBUFFERSUBDATAPROC)(GLuint buffer, GLintptr offset, GLsizeiptr size, const void* data);
// Copies from one buffer to another without binding either. Source and destination may be the same
// buffer, but then the two ranges must not overlap.
typedef void (GL_APIENTRYP PFNGLCOPYNAMEDBUFFERSUBDATAPROC)(GLuint readBuffer, GLuint writeBuffer, GLintptr readOffset,
                                                            GLintptr writeOffset, GLsizeiptr size);
// The offset counts from the start of the mapped range, not of the buffer: if the mapping begins
// at byte 256 and byte 300 was changed, the offset to pass is 44. It applies to mappings made with
// GL_MAP_FLUSH_EXPLICIT_BIT, whose writes are not guaranteed to reach the buffer unless they are
// flushed.
typedef void (GL_APIENTRYP PFNGLFLUSHMAPPEDNAMEDBUFFERRANGEPROC)(GLuint buffer, GLintptr offset, GLsizeiptr length);
// Returns null when the mapping fails, so the result needs a test before it is written through.
// The pointer is valid until the buffer is unmapped.
typedef void* (GL_APIENTRYP PFNGLMAPNAMEDBUFFERRANGEPROC)(GLuint buffer, GLintptr offset, GLsizeiptr length, GLbitfield access);
// GL_FALSE means that the contents of the store were lost while it was mapped, and the data has to
// be uploaded again. The buffer is unmapped in that case too.
typedef GLboolean (GL_APIENTRYP PFNGLUNMAPNAMEDBUFFERPROC)(GLuint buffer);

// The caller supplies two macros: X receives a function name and its pointer type, R receives the
// number of a reserved slot. That number only tells reserved slots apart and is not a position:
// R(2) is the ninth entry, so it sits at index 8. Inserting or removing an entry shifts all that
// follow, so new ones belong at the end, with a backslash added to the line before and the
// assertion's count raised. Do not put a // comment inside the list: lines are joined before
// comments are removed, so it would swallow the remaining entries.
#define QUARN_GLES_ENTRY_POINTS(X, R) \
    R(0) \
    R(1) \
    X(glCopyTexImage2D, PFNGLCOPYTEXIMAGE2DPROC) \
    X(glCopyTexSubImage2D, PFNGLCOPYTEXSUBIMAGE2DPROC) \
    X(glTexSubImage2D, PFNGLTEXSUBIMAGE2DPROC) \
    X(glTexSubImage3D, PFNGLTEXSUBIMAGE3DPROC) \
    X(glCompressedTexSubImage2D, PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC) \
    X(glCompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC) \
    R(2) \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC) \
    X(glTexStorage2D, PFNGLTEXSTORAGE2DPROC) \
    X(glTexStorage3D, PFNGLTEXSTORAGE3DPROC) \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC) \
    X(glBlendEquation, PFNGLBLENDEQUATIONPROC) \
    X(glBlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC) \
    X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC) \
    X(glColorMask, PFNGLCOLORMASKPROC) \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC) \
    X(glDepthMask, PFNGLDEPTHMASKPROC) \
    X(glFinish, PFNGLFINISHPROC) \
    X(glFlush, PFNGLFLUSHPROC) \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC) \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC) \
    X(glFrontFace, PFNGLFRONTFACEPROC) \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC) \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC) \
    X(glGetActiveAttrib, PFNGLGETACTIVEATTRIBPROC) \
    X(glGetActiveUniform, PFNGLGETACTIVEUNIFORMPROC) \
    X(glGetAttribLocation, PFNGLGETATTRIBLOCATIONPROC) \
    X(glGetError, PFNGLGETERRORPROC) \
    X(glGetFramebufferAttachmentParameteriv, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC) \
    X(glGetIntegerv, PFNGLGETINTEGERVPROC) \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC) \
    X(glGetTexParameteriv, PFNGLGETTEXPARAMETERIVPROC) \
    X(glGetUniformiv, PFNGLGETUNIFORMIVPROC) \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC) \
    X(glGetVertexAttribfv, PFNGLGETVERTEXATTRIBFVPROC) \
    X(glGetVertexAttribiv, PFNGLGETVERTEXATTRIBIVPROC) \
    X(glGetVertexAttribPointerv, PFNGLGETVERTEXATTRIBPOINTERVPROC) \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC) \
    X(glPolygonOffset, PFNGLPOLYGONOFFSETPROC) \
    X(glReadPixels, PFNGLREADPIXELSPROC) \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC) \
    X(glScissor, PFNGLSCISSORPROC) \
    R(3) \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC) \
    X(glUniform1fv, PFNGLUNIFORM1FVPROC) \
    X(glUniform1i, PFNGLUNIFORM1IPROC) \
    X(glUniform1iv, PFNGLUNIFORM1IVPROC) \
    X(glUniform2fv, PFNGLUNIFORM2FVPROC) \
    X(glUniform2iv, PFNGLUNIFORM2IVPROC) \
    X(glUniform3fv, PFNGLUNIFORM3FVPROC) \
    X(glUniform3iv, PFNGLUNIFORM3IVPROC) \
    X(glUniform4fv, PFNGLUNIFORM4FVPROC) \
    X(glUniform4iv, PFNGLUNIFORM4IVPROC) \
    X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC) \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC) \
    X(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC) \
    X(glViewport, PFNGLVIEWPORTPROC) \
    X(glReadBuffer, PFNGLREADBUFFERPROC) \
    X(glTexImage3D, PFNGLTEXIMAGE3DPROC) \
    X(glGenQueries, PFNGLGENQUERIESPROC) \
    X(glDeleteQueries, PFNGLDELETEQUERIESPROC) \
    X(glBeginQuery, PFNGLBEGINQUERYPROC) \
    X(glEndQuery, PFNGLENDQUERYPROC) \
    X(glGetQueryObjectuiv, PFNGLGETQUERYOBJECTUIVPROC) \
    X(glDrawBuffers, PFNGLDRAWBUFFERSPROC) \
    X(glRenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC) \
    X(glBeginTransformFeedback, PFNGLBEGINTRANSFORMFEEDBACKPROC) \
    X(glEndTransformFeedback, PFNGLENDTRANSFORMFEEDBACKPROC) \
    X(glTransformFeedbackVaryings, PFNGLTRANSFORMFEEDBACKVARYINGSPROC) \
    X(glGetActiveUniformsiv, PFNGLGETACTIVEUNIFORMSIVPROC) \
    X(glGetUniformBlockIndex, PFNGLGETUNIFORMBLOCKINDEXPROC) \
    X(glGetActiveUniformBlockiv, PFNGLGETACTIVEUNIFORMBLOCKIVPROC) \
    X(glGetActiveUniformBlockName, PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC) \
    X(glUniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC) \
    X(glDeleteTransformFeedbacks, PFNGLDELETETRANSFORMFEEDBACKSPROC) \
    X(glGenTransformFeedbacks, PFNGLGENTRANSFORMFEEDBACKSPROC) \
    X(glGetProgramBinary, PFNGLGETPROGRAMBINARYPROC) \
    X(glProgramBinary, PFNGLPROGRAMBINARYPROC) \
    X(glInvalidateFramebuffer, PFNGLINVALIDATEFRAMEBUFFERPROC) \
    X(glDispatchCompute, PFNGLDISPATCHCOMPUTEPROC) \
    X(glMemoryBarrier, PFNGLMEMORYBARRIERPROC) \
    X(glBindImageTexture, PFNGLBINDIMAGETEXTUREPROC) \
    X(glTexStorage2DMultisample, PFNGLTEXSTORAGE2DMULTISAMPLEPROC) \
    X(glGetProgramInterfaceiv, PFNGLGETPROGRAMINTERFACEIVPROC) \
    X(glGetProgramResourceName, PFNGLGETPROGRAMRESOURCENAMEPROC) \
    X(glGetProgramResourceiv, PFNGLGETPROGRAMRESOURCEIVPROC) \
    X(glProgramUniform1fv, PFNGLPROGRAMUNIFORM1FVPROC) \
    X(glProgramUniform1iv, PFNGLPROGRAMUNIFORM1IVPROC) \
    X(glProgramUniform2fv, PFNGLPROGRAMUNIFORM2FVPROC) \
    X(glProgramUniform2iv, PFNGLPROGRAMUNIFORM2IVPROC) \
    X(glProgramUniform3fv, PFNGLPROGRAMUNIFORM3FVPROC) \
    X(glProgramUniform3iv, PFNGLPROGRAMUNIFORM3IVPROC) \
    X(glProgramUniform4fv, PFNGLPROGRAMUNIFORM4FVPROC) \
    X(glProgramUniform4iv, PFNGLPROGRAMUNIFORM4IVPROC) \
    X(glProgramUniformMatrix2fv, PFNGLPROGRAMUNIFORMMATRIX2FVPROC) \
    X(glProgramUniformMatrix3fv, PFNGLPROGRAMUNIFORMMATRIX3FVPROC) \
    X(glProgramUniformMatrix4fv, PFNGLPROGRAMUNIFORMMATRIX4FVPROC) \
    X(glProgramUniformMatrix2x3fv, PFNGLPROGRAMUNIFORMMATRIX2X3FVPROC) \
    X(glProgramUniformMatrix3x2fv, PFNGLPROGRAMUNIFORMMATRIX3X2FVPROC) \
    X(glProgramUniformMatrix2x4fv, PFNGLPROGRAMUNIFORMMATRIX2X4FVPROC) \
    X(glProgramUniformMatrix4x2fv, PFNGLPROGRAMUNIFORMMATRIX4X2FVPROC) \
    X(glProgramUniformMatrix3x4fv, PFNGLPROGRAMUNIFORMMATRIX3X4FVPROC) \
    X(glProgramUniformMatrix4x3fv, PFNGLPROGRAMUNIFORMMATRIX4X3FVPROC) \
    X(glProgramUniform1uiv, PFNGLPROGRAMUNIFORM1UIVPROC) \
    X(glProgramUniform2uiv, PFNGLPROGRAMUNIFORM2UIVPROC) \
    X(glProgramUniform3uiv, PFNGLPROGRAMUNIFORM3UIVPROC) \
    X(glProgramUniform4uiv, PFNGLPROGRAMUNIFORM4UIVPROC) \
    X(glDrawBuffer, PFNGLDRAWBUFFERPROC) \
    X(glFramebufferTexture2DMultisampleEXT, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC) \
    X(glResolveMultisampleFramebufferAPPLE, PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC) \
    X(glAlphaFuncQCOM, PFNGLALPHAFUNCQCOMPROC) \
    R(4) \
    X(glGetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VPROC) \
    X(glQueryCounter, PFNGLQUERYCOUNTERPROC) \
    X(glBlendBarrierKHR, PFNGLBLENDBARRIERKHRPROC) \
    X(glBindTransformFeedback, PFNGLBINDTRANSFORMFEEDBACKPROC) \
    X(glObjectLabelKHR, PFNGLOBJECTLABELKHRPROC) \
    X(glGetObjectLabelKHR, PFNGLGETOBJECTLABELKHRPROC) \
    X(glPushDebugGroupKHR, PFNGLPUSHDEBUGGROUPKHRPROC) \
    X(glPopDebugGroupKHR, PFNGLPOPDEBUGGROUPKHRPROC) \
    X(glLabelObjectEXT, PFNGLLABELOBJECTEXTPROC) \
    X(glGetObjectLabelEXT, PFNGLGETOBJECTLABELEXTPROC) \
    X(glPushGroupMarkerEXT, PFNGLPUSHGROUPMARKEREXTPROC) \
    X(glPopGroupMarkerEXT, PFNGLPOPGROUPMARKEREXTPROC) \
    X(glDebugMessageControlKHR, PFNGLDEBUGMESSAGECONTROLKHRPROC) \
    X(glDebugMessageCallbackKHR, PFNGLDEBUGMESSAGECALLBACKKHRPROC) \
    X(glDebugMessageInsertKHR, PFNGLDEBUGMESSAGEINSERTKHRPROC) \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC) \
    X(glDrawArraysInstanced, PFNGLDRAWARRAYSINSTANCEDPROC) \
    X(glDrawArraysIndirect, PFNGLDRAWARRAYSINDIRECTPROC) \
    X(glDrawElements, PFNGLDRAWELEMENTSPROC) \
    X(glDrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC) \
    X(glDrawElementsInstancedBaseVertex, PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC) \
    X(glClear, PFNGLCLEARPROC) \
    X(glClearColor, PFNGLCLEARCOLORPROC) \
    X(glClearDepthf, PFNGLCLEARDEPTHFPROC) \
    X(glClearStencil, PFNGLCLEARSTENCILPROC) \
    X(glCreateShader, PFNGLCREATESHADERPROC) \
    X(glShaderSource, PFNGLSHADERSOURCEPROC) \
    X(glCompileShader, PFNGLCOMPILESHADERPROC) \
    X(glDeleteShader, PFNGLDELETESHADERPROC) \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC) \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC) \
    X(glGetShaderSource, PFNGLGETSHADERSOURCEPROC) \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC) \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC) \
    R(5) \
    X(glUseProgram, PFNGLUSEPROGRAMPROC) \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC) \
    X(glAttachShader, PFNGLATTACHSHADERPROC) \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC) \
    X(glValidateProgram, PFNGLVALIDATEPROGRAMPROC) \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC) \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC) \
    X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC) \
    X(glBlitNamedFramebuffer, PFNGLBLITNAMEDFRAMEBUFFERPROC) \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC) \
    X(glCheckNamedFramebufferStatus, PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC) \
    X(glGetNamedFramebufferParameteriv, PFNGLGETNAMEDFRAMEBUFFERPARAMETERIVPROC) \
    X(glGetNamedFramebufferAttachmentParameteriv, PFNGLGETNAMEDFRAMEBUFFERATTACHMENTPARAMETERIVPROC) \
    X(glCreateRenderbuffers, PFNGLCREATERENDERBUFFERSPROC) \
    X(glNamedRenderbufferStorage, PFNGLNAMEDRENDERBUFFERSTORAGEPROC) \
    X(glNamedRenderbufferStorageMultisample, PFNGLNAMEDRENDERBUFFERSTORAGEMULTISAMPLEPROC) \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC) \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC) \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC) \
    X(glCreateBuffers, PFNGLCREATEBUFFERSPROC) \
    X(glGenBuffers, PFNGLGENBUFFERSPROC) \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC) \
    X(glBindBuffer, PFNGLBINDBUFFERPROC) \
    R(6) \
    X(glBindBufferBase, PFNGLBINDBUFFERBASEPROC) \
    X(glBufferData, PFNGLBUFFERDATAPROC) \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC) \
    X(glNamedBufferData, PFNGLNAMEDBUFFERDATAPROC) \
    X(glNamedBufferSubData, PFNGLNAMEDBUFFERSUBDATAPROC) \
    X(glCopyNamedBufferSubData, PFNGLCOPYNAMEDBUFFERSUBDATAPROC) \
    X(glMapBufferOES, PFNGLMAPBUFFEROESPROC) \
    X(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC) \
    X(glFlushMappedNamedBufferRange, PFNGLFLUSHMAPPEDNAMEDBUFFERRANGEPROC) \
    X(glMapNamedBufferRange, PFNGLMAPNAMEDBUFFERRANGEPROC) \
    X(glUnmapBuffer, PFNGLUNMAPBUFFERPROC) \
    X(glUnmapNamedBuffer, PFNGLUNMAPNAMEDBUFFERPROC) \
    X(glFlushMappedBufferRange, PFNGLFLUSHMAPPEDBUFFERRANGEPROC) \
    X(glGetIntegeri_v, PFNGLGETINTEGERI_VPROC) \
    X(glCopyBufferSubData, PFNGLCOPYBUFFERSUBDATAPROC) \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC) \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC) \
    X(glVertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC) \
    R(7) \
    X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC) \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC) \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC) \
    X(glCullFace, PFNGLCULLFACEPROC) \
    X(glPatchParameteri, PFNGLPATCHPARAMETERIPROC) \
    X(glPatchParameterfv, PFNGLPATCHPARAMETERFVPROC) \
    X(glStencilFunc, PFNGLSTENCILFUNCPROC) \
    X(glStencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC) \
    X(glStencilMask, PFNGLSTENCILMASKPROC) \
    X(glStencilOp, PFNGLSTENCILOPPROC) \
    X(glStencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC) \
    X(glIsEnabled, PFNGLISENABLEDPROC) \
    X(glEnable, PFNGLENABLEPROC) \
    X(glDisable, PFNGLDISABLEPROC) \
    X(glPolygonMode, PFNGLPOLYGONMODEPROC) \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC) \
    X(glBindTexture, PFNGLBINDTEXTUREPROC) \
    R(8) \
    X(glGenTextures, PFNGLGENTEXTURESPROC) \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC) \
    R(9) \
    R(10) \
    R(11) \
    X(glGenSamplers, PFNGLGENSAMPLERSPROC) \
    X(glDeleteSamplers, PFNGLDELETESAMPLERSPROC) \
    X(glBindSampler, PFNGLBINDSAMPLERPROC) \
    X(glSamplerParameteri, PFNGLSAMPLERPARAMETERIPROC) \
    X(glGetStringi, PFNGLGETSTRINGIPROC) \
    X(glGetString, PFNGLGETSTRINGPROC) \
    X(glGetInternalformativ, PFNGLGETINTERNALFORMATIVPROC) \
    X(glUniform1uiv, PFNGLUNIFORM1UIVPROC) \
    X(glUniform2uiv, PFNGLUNIFORM2UIVPROC) \
    X(glUniform3uiv, PFNGLUNIFORM3UIVPROC) \
    X(glUniform4uiv, PFNGLUNIFORM4UIVPROC)

// Holds nothing but pointers, so a copy calls the same functions and there is nothing to release.
// A new object has all its members null, so an availability test made before loading reports each
// function as missing. The assertion below relies on function pointers being as large as void*. It
// catches an added or lost entry but not two swapped ones, as the size stays the same.
struct GLESEntryPoints
{
// Turns X(glFlush, PFNGLFLUSHPROC) into "PFNGLFLUSHPROC glFlush = nullptr;". The member carries
// the name of the GL function, so calls look like ordinary GL calls made through the object.
#define QUARN_GLES_ENTRY_MEMBER(name, type) type name = nullptr;
// Pastes the number onto the name, so R(3) becomes "void* reserved3 = nullptr;". Each number may
// be used only once, since a repeat would declare the same member twice and fail to compile.
#define QUARN_GLES_RESERVED_MEMBER(index) void* reserved##index = nullptr;
    // Declares the members in list order, which fixes their layout. The two helper macros are
    // undefined straight afterwards so that they do not leak into including files, while the list
    // itself stays available for further expansions.
    QUARN_GLES_ENTRY_POINTS(QUARN_GLES_ENTRY_MEMBER, QUARN_GLES_RESERVED_MEMBER)
#undef QUARN_GLES_ENTRY_MEMBER
#undef QUARN_GLES_RESERVED_MEMBER
};
// The 223 slots of the table, then the unsigned uniform uploads that
// OpenGL ES 3 requires for uint uniforms (appended, so no slot moves).
static_assert(sizeof(GLESEntryPoints) == (223 + 4) * sizeof(void*), "223 table slots and 4 appended");
