// draw.cpp: drawing: what a draw needs of OpenGL (program, transforms, constants, fixed
// states, sampler, texture, vertex attributes), brought up to date from the Direct3D state.
#include "d3d8/d3d8_private.h"

#include <cstring>

namespace {

float FloatFromBits(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The product world * view * projection in double precision, stored as floats; and the
// column of world * view that gives a vertex's eye depth.
void CombineTransforms(D3D8Device* device)
{
    double wv[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += double(device->world.m[r][k]) * device->view.m[k][c];
            }
            wv[r][c] = sum;
        }
    }
    // The clip y gains nudge * w, raising everything by kFillRuleNudge pixels.
    double nudge = 2.0 * kFillRuleNudge / device->backHeight;
    for (int r = 0; r < 4; ++r) {
        double row[4];
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += wv[r][k] * device->projection.m[k][c];
            }
            row[c] = sum;
        }
        row[1] += nudge * row[3];
        for (int c = 0; c < 4; ++c) {
            device->combined[r * 4 + c] = float(row[c]);
        }
        device->eyeDepth[r] = float(wv[r][2]);
    }
}

void UploadConstants(D3D8Device* device, D3D8Program* program)
{
    const DWORD* rs = device->renderStates;
    float start = FloatFromBits(rs[D3DRS_FOGSTART]);
    float end = FloatFromBits(rs[D3DRS_FOGEND]);
    float density = FloatFromBits(rs[D3DRS_FOGDENSITY]);
    // At start == end everything nearer than the end is clear and the rest fogged.
    float scale = end != start ? float(1.0 / (double(end) - start)) : 1.0e30f;
    glProgramUniform4f(program->program, program->uFog, end, scale, density, 0.0f);
    DWORD fc = rs[D3DRS_FOGCOLOR];
    glProgramUniform3f(program->program, program->uFogColor, float((fc >> 16) & 255) / 255.0f,
                       float((fc >> 8) & 255) / 255.0f, float(fc & 255) / 255.0f);
    DWORD tf = rs[D3DRS_TEXTUREFACTOR];
    glProgramUniform4f(program->program, program->uTextureFactor, float((tf >> 16) & 255) / 255.0f,
                       float((tf >> 8) & 255) / 255.0f, float(tf & 255) / 255.0f, float(tf >> 24) / 255.0f);
    glProgramUniform1f(program->program, program->uAlphaRef, float(rs[D3DRS_ALPHAREF] & 255));
    program->constantSerial = device->constantSerial;
}

void ApplyFixed(D3D8Device* device)
{
    const DWORD* rs = device->renderStates;
    D3D8GlShadow& gl = device->gl;

    bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    if (!gl.valid || blend != gl.blend) {
        if (blend) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        gl.blend = blend;
    }
    if (blend) {
        DWORD srcBlend = rs[D3DRS_SRCBLEND];
        DWORD dstBlend = rs[D3DRS_DESTBLEND];
        GLenum src = StatesBlendFactor(srcBlend, true);
        GLenum dst = StatesBlendFactor(dstBlend, false);
        if (srcBlend == D3DBLEND_BOTHSRCALPHA || srcBlend == D3DBLEND_BOTHINVSRCALPHA) {
            dst = StatesBlendFactor(srcBlend, false);
        }
        if (!gl.valid || src != gl.blendSrc || dst != gl.blendDst) {
            glBlendFunc(src, dst);
            gl.blendSrc = src;
            gl.blendDst = dst;
        }
        GLenum equation = StatesBlendEquation(rs[D3DRS_BLENDOP]);
        if (!gl.valid || equation != gl.blendEquation) {
            glBlendEquation(equation);
            gl.blendEquation = equation;
        }
    }

    // Without a depth buffer, or with z off, neither test nor writes happen.
    bool depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && device->hasDepth;
    if (!gl.valid || depthTest != gl.depthTest) {
        if (depthTest) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        gl.depthTest = depthTest;
    }
    if (depthTest) {
        GLenum func = StatesCompareFunc(rs[D3DRS_ZFUNC]);
        if (!gl.valid || func != gl.depthFunc) {
            glDepthFunc(func);
            gl.depthFunc = func;
        }
        GLboolean mask = rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE;
        if (!gl.valid || mask != gl.depthMask) {
            glDepthMask(mask);
            gl.depthMask = mask;
        }
    }

    // Culling by the winding seen on screen: OpenGL's window y runs up where Direct3D's runs
    // down, but both keep the picture's orientation, so the windings match as seen.
    DWORD cullMode = rs[D3DRS_CULLMODE];
    bool cull = cullMode != D3DCULL_NONE;
    if (!gl.valid || cull != gl.cull) {
        if (cull) {
            glEnable(GL_CULL_FACE);
        } else {
            glDisable(GL_CULL_FACE);
        }
        gl.cull = cull;
    }
    if (cull) {
        // Back faces are culled; D3DCULL_CCW makes the clockwise ones the front.
        GLenum front = cullMode == D3DCULL_CCW ? GL_CW : GL_CCW;
        if (!gl.valid || front != gl.frontFace) {
            glFrontFace(front);
            gl.frontFace = front;
        }
    }

    GLenum polygonMode = GL_FILL;
    switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_POINT:
        polygonMode = GL_POINT;
        break;
    case D3DFILL_WIREFRAME:
        polygonMode = GL_LINE;
        break;
    default:
        polygonMode = GL_FILL;
        break;
    }
    if (!gl.valid || polygonMode != gl.polygonMode) {
        glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
        gl.polygonMode = polygonMode;
    }

    DWORD colorWrite = rs[D3DRS_COLORWRITEENABLE] & 0xf;
    if (!gl.valid || colorWrite != gl.colorWrite) {
        glColorMask((colorWrite & D3DCOLORWRITEENABLE_RED) ? GL_TRUE : GL_FALSE,
                    (colorWrite & D3DCOLORWRITEENABLE_GREEN) ? GL_TRUE : GL_FALSE,
                    (colorWrite & D3DCOLORWRITEENABLE_BLUE) ? GL_TRUE : GL_FALSE,
                    (colorWrite & D3DCOLORWRITEENABLE_ALPHA) ? GL_TRUE : GL_FALSE);
        gl.colorWrite = colorWrite;
    }
    if (!gl.valid || gl.scissor) {
        glDisable(GL_SCISSOR_TEST);
        gl.scissor = false;
    }
}

// Stage 0's filters and addressing, on the device's one sampler object.
void ApplySampler(D3D8Device* device)
{
    const DWORD* ts = device->stageStates[0];
    GLuint s = device->sampler;
    bool magLinear = ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
    bool minLinear = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    switch (ts[D3DTSS_MIPFILTER]) {
    case D3DTEXF_POINT:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        break;
    case D3DTEXF_LINEAR:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        break;
    default:
        break;
    }
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, StatesAddressMode(ts[D3DTSS_ADDRESSU]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, StatesAddressMode(ts[D3DTSS_ADDRESSV]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, StatesAddressMode(ts[D3DTSS_ADDRESSW]));
    // The rest only where a stage asks for it: Mesa's software rasterizer samples markedly
    // slower once a bias, a level clamp or anisotropy is set, even at their neutral values.
    bool border = ts[D3DTSS_ADDRESSU] == D3DTADDRESS_BORDER || ts[D3DTSS_ADDRESSV] == D3DTADDRESS_BORDER ||
                  ts[D3DTSS_ADDRESSW] == D3DTADDRESS_BORDER;
    DWORD bc = border ? ts[D3DTSS_BORDERCOLOR] : 0;
    float colour[4] = {float((bc >> 16) & 255) / 255.0f, float((bc >> 8) & 255) / 255.0f, float(bc & 255) / 255.0f,
                       float(bc >> 24) / 255.0f};
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, colour);
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, FloatFromBits(ts[D3DTSS_MIPMAPLODBIAS]));
    // The most detailed level a texture may use; OpenGL's default clamps nothing.
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, ts[D3DTSS_MAXMIPLEVEL] > 0 ? float(ts[D3DTSS_MAXMIPLEVEL]) : -1000.0f);
    DWORD anisotropy = ts[D3DTSS_MAXANISOTROPY];
    bool anisotropic = ts[D3DTSS_MINFILTER] == D3DTEXF_ANISOTROPIC || ts[D3DTSS_MAGFILTER] == D3DTEXF_ANISOTROPIC;
    glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, anisotropic && anisotropy > 1 ? float(anisotropy) : 1.0f);
    if (!device->gl.valid || device->gl.sampler != s) {
        glBindSampler(0, s);
        device->gl.sampler = s;
    }
}

// Everything a draw needs: program, uniforms, fixed states, sampler, texture.
bool PrepareDraw(D3D8Device* device)
{
    DeviceMakeCurrent(device);
    D3D8GlShadow& gl = device->gl;
    uint32_t dirty = device->dirty;
    if (dirty & DirtyProgram) {
        D3D8Program* program = ShadersProgramFor(device);
        if (program == nullptr) {
            return false;
        }
        device->currentProgram = program;
    }
    D3D8Program* program = device->currentProgram;
    if (program == nullptr) {
        return false;
    }
    if (!gl.valid || gl.program != program->program) {
        glUseProgram(program->program);
        gl.program = program->program;
    }
    if (dirty & DirtyTransform) {
        CombineTransforms(device);
        ++device->transformSerial;
    }
    if (dirty & DirtyConstants) {
        ++device->constantSerial;
    }
    if (!(program->key & 1) && program->transformSerial != device->transformSerial) {
        glProgramUniformMatrix4fv(program->program, program->uTransform, 1, GL_FALSE, device->combined);
        glProgramUniform4fv(program->program, program->uEyeDepth, 1, device->eyeDepth);
        program->transformSerial = device->transformSerial;
    }
    if (program->constantSerial != device->constantSerial) {
        UploadConstants(device, program);
    }
    if ((dirty & DirtyFixed) || !gl.valid) {
        ApplyFixed(device);
    }
    if ((dirty & DirtySampler) || !gl.valid) {
        ApplySampler(device);
    }
    if ((dirty & DirtyTexture) || !gl.valid) {
        D3D8Texture* texture = device->textures[0];
        if (texture != nullptr) {
            TextureUploadPending(texture);
        }
        GLuint name = texture != nullptr && texture->glTexture != 0 ? texture->glTexture : device->whiteTexture;
        if (!gl.valid || gl.texture != name) {
            glBindTextureUnit(0, name);
            gl.texture = name;
        }
    }
    if (!gl.valid) {
        glBindFramebuffer(GL_FRAMEBUFFER, device->framebuffer);
        glViewport(0, 0, device->backWidth, device->backHeight);
        glBindVertexArray(0);
        gl.attribBase = nullptr;
        gl.attribBuffer = 0;
        gl.attribStride = 0;
        gl.attribFvf = 0xffffffff;
        gl.valid = true;
    }
    device->dirty = 0;
    return true;
}

// Points the vertex attributes at the vertices: in a buffer (base is then an offset) or in
// memory (buffer 0). Absent attributes read as Direct3D's defaults: opaque white, (0, 0).
void SetVertexSource(D3D8Device* device, GLuint buffer, const BYTE* base, UINT stride)
{
    D3D8GlShadow& gl = device->gl;
    if (gl.attribBuffer == buffer && gl.attribBase == base && gl.attribStride == stride &&
        gl.attribFvf == device->fvf) {
        return;
    }
    const D3D8VertexLayout& layout = device->layout;
    if (gl.attribFvf == 0xffffffff) {
        glEnableVertexAttribArray(kAttribPosition);
        gl.attribDiffuseArray = !(layout.diffuseOffset >= 0);
        gl.attribTexArray = !(layout.texCoordOffset >= 0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(kAttribPosition, layout.positionSize, GL_FLOAT, GL_FALSE, GLsizei(stride), base);
    if (layout.diffuseOffset >= 0) {
        if (!gl.attribDiffuseArray) {
            glEnableVertexAttribArray(kAttribDiffuse);
            gl.attribDiffuseArray = true;
        }
        // ARGB words are B, G, R, A bytes in memory.
        glVertexAttribPointer(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride),
                              base + layout.diffuseOffset);
    } else if (gl.attribDiffuseArray) {
        glDisableVertexAttribArray(kAttribDiffuse);
        glVertexAttrib4f(kAttribDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
        gl.attribDiffuseArray = false;
    }
    if (layout.texCoordOffset >= 0) {
        if (!gl.attribTexArray) {
            glEnableVertexAttribArray(kAttribTexCoord);
            gl.attribTexArray = true;
        }
        glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), base + layout.texCoordOffset);
    } else if (gl.attribTexArray) {
        glDisableVertexAttribArray(kAttribTexCoord);
        glVertexAttrib4f(kAttribTexCoord, 0.0f, 0.0f, 0.0f, 1.0f);
        gl.attribTexArray = false;
    }
    gl.attribBuffer = buffer;
    gl.attribBase = base;
    gl.attribStride = stride;
    gl.attribFvf = device->fvf;
}

}  // namespace

HRESULT WINAPI D3D8Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    UINT count = StatesVertexCount(PrimitiveType, PrimitiveCount);
    if (count == 0 || fvf == 0 || stream == nullptr || stream->locked || stream->glBuffer == 0 ||
        streamStride < layout.size) {
        return D3DERR_INVALIDCALL;
    }
    // Every vertex drawn lies inside the buffer.
    uint64_t end = (uint64_t(StartVertex) + count - 1) * streamStride + layout.size;
    if (end > stream->length) {
        return D3DERR_INVALIDCALL;
    }
    if (!PrepareDraw(this)) {
        return D3DERR_DRIVERINTERNALERROR;
    }
    SetVertexSource(this, stream->glBuffer, nullptr, streamStride);
    glDrawArrays(StatesPrimitiveMode(PrimitiveType), GLint(StartVertex), GLsizei(count));
    return D3D_OK;
}

// As on Windows, stream 0 is empty afterwards.
HRESULT WINAPI D3D8Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                           const void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    UINT count = StatesVertexCount(PrimitiveType, PrimitiveCount);
    if (count == 0 || fvf == 0 || pVertexStreamZeroData == nullptr || VertexStreamZeroStride < layout.size) {
        return D3DERR_INVALIDCALL;
    }
    if (stream != nullptr) {
        D3D8VertexBuffer* old = stream;
        stream = nullptr;
        streamStride = 0;
        old->Release();
    }
    if (!PrepareDraw(this)) {
        return D3DERR_DRIVERINTERNALERROR;
    }
    SetVertexSource(this, 0, static_cast<const BYTE*>(pVertexStreamZeroData), VertexStreamZeroStride);
    glDrawArrays(StatesPrimitiveMode(PrimitiveType), 0, GLsizei(count));
    return D3D_OK;
}
