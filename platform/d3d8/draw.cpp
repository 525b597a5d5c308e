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

// Without a depth buffer, or with z off, neither test nor writes happen; a draw whose test
// is left out has neither either (its writes are owed).
void ApplyDepth(D3D8Device* device, bool leftOut)
{
    const DWORD* rs = device->renderStates;
    D3D8GlShadow& gl = device->gl;
    bool depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && device->hasDepth && !leftOut;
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
}

void ApplyFixed(D3D8Device* device)
{
    const DWORD* rs = device->renderStates;
    D3D8GlShadow& gl = device->gl;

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

// The vertices a draw reads: `count` of them from `first` on, `stride` bytes apart, in memory
// (the buffer's copy, or the caller's), with the buffer whose answers are kept (null: none).
struct VertexSpan {
    const BYTE* bytes;
    UINT first;
    UINT count;
    UINT stride;
    D3D8VertexBuffer* buffer;
};

// Whether OpenGL can be spared the draw's depth test, because every fragment passes it:
// filled pre-transformed triangles whose every vertex lies at depth 0 (at a sane place, so
// that clipping leaves the depth 0) land at depth 0 throughout, and no depth a buffer holds
// (0 to 1) is less, so LESSEQUAL and ALWAYS pass everywhere. No fragment may be discarded
// (the alpha test), so that the depth writes cover exactly what the triangles do; those are
// owed and made later by drawing the same positions with the same program, when there is
// room to keep them.
bool DepthTestLeftOut(const D3D8Device* device, const VertexSpan& span, D3DPRIMITIVETYPE type)
{
    const DWORD* rs = device->renderStates;
    if (TestDrawPlainly() || !device->hasDepth || rs[D3DRS_ZENABLE] != D3DZB_TRUE || !device->layout.pretransformed ||
        (rs[D3DRS_ZFUNC] != D3DCMP_LESSEQUAL && rs[D3DRS_ZFUNC] != D3DCMP_ALWAYS) ||
        rs[D3DRS_FILLMODE] != D3DFILL_SOLID || (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)) {
        return false;
    }
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN) {
        return false;
    }
    if (rs[D3DRS_ZWRITEENABLE] && (device->owedDepthDrawCount == kD3DOwedDepthDrawCapacity ||
                                   span.count > UINT(kD3DOwedDepthVertexCapacity - device->owedDepthVertexCount))) {
        return false;
    }
    for (UINT i = 0; i < span.count; ++i) {
        float p[4];
        std::memcpy(p, span.bytes + size_t(span.first + i) * span.stride, sizeof p);
        // x and y within a screen's guard band, 1/w well away from zero and infinity.
        bool placed = p[0] >= -65536.0f && p[0] <= 65536.0f && p[1] >= -65536.0f && p[1] <= 65536.0f &&
                      p[3] >= 1.0f / 65536.0f && p[3] <= 65536.0f;
        if (p[2] != 0.0f || !placed) {
            return false;
        }
    }
    return true;
}

// Keeps what it takes to make a left-out draw's depth writes later.
void OweDepth(D3D8Device* device, const VertexSpan& span, D3DPRIMITIVETYPE type)
{
    D3D8OwedDepthDraw& owed = device->owedDepthDraws[device->owedDepthDrawCount++];
    owed.mode = StatesPrimitiveMode(type);
    owed.first = device->owedDepthVertexCount;
    owed.count = int(span.count);
    owed.program = device->currentProgram->program;
    owed.cull = device->gl.cull;
    owed.frontFace = device->gl.frontFace;
    for (UINT i = 0; i < span.count; ++i) {
        std::memcpy(device->owedDepthPositions[device->owedDepthVertexCount++],
                    span.bytes + size_t(span.first + i) * span.stride, 4 * sizeof(float));
    }
}

// Whether every vertex of the span has diffuse alpha 255 (without a diffuse colour, every
// vertex is opaque white).
bool SpanAlphaOpaque(const D3D8Device* device, const VertexSpan& span)
{
    int offset = device->layout.diffuseOffset;
    if (offset < 0) {
        return true;
    }
    D3D8VertexBuffer* buffer = span.buffer;
    if (buffer != nullptr && buffer->alphaKnown && buffer->alphaFirst == span.first &&
        buffer->alphaCount == span.count && buffer->alphaStride == span.stride && buffer->alphaOffset == offset) {
        return buffer->alphaOpaque;
    }
    // ARGB words are B, G, R, A bytes in memory.
    const BYTE* alpha = span.bytes + size_t(span.first) * span.stride + size_t(offset) + 3;
    bool opaque = true;
    for (UINT i = 0; i < span.count && opaque; ++i) {
        opaque = alpha[size_t(i) * span.stride] == 255;
    }
    if (buffer != nullptr) {
        buffer->alphaKnown = true;
        buffer->alphaOpaque = opaque;
        buffer->alphaFirst = span.first;
        buffer->alphaCount = span.count;
        buffer->alphaStride = span.stride;
        buffer->alphaOffset = offset;
    }
    return opaque;
}

// Whether stage 0's argument has alpha exactly 1 in every pixel of the draw.
bool ArgumentAlphaIsOne(const D3D8Device* device, DWORD arg, const VertexSpan& span)
{
    if (arg & D3DTA_COMPLEMENT) {
        return false;
    }
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT:
        return SpanAlphaOpaque(device, span);
    case D3DTA_TEXTURE: {
        // Filtering between opaque texels stays opaque; a border colour may not be.
        const DWORD* ts = device->stageStates[0];
        bool border = ts[D3DTSS_ADDRESSU] == D3DTADDRESS_BORDER || ts[D3DTSS_ADDRESSV] == D3DTADDRESS_BORDER ||
                      ts[D3DTSS_ADDRESSW] == D3DTADDRESS_BORDER;
        if (border && (ts[D3DTSS_BORDERCOLOR] >> 24) != 255) {
            return false;
        }
        const D3D8Texture* texture = device->textures[0];
        // Without a texture the stage samples the opaque white texel; levels not yet sent
        // (a new texture's zeros) count as not opaque.
        return texture == nullptr || TextureIsOpaque(texture);
    }
    case D3DTA_TFACTOR:
        return (device->renderStates[D3DRS_TEXTUREFACTOR] >> 24) == 255;
    default:  // specular and temporary registers hold zero
        return false;
    }
}

// Whether the alpha the draw's fragments leave stage 0 with is exactly 1 (as the shaders
// compute it: see the operations there).
bool FragmentAlphaIsOne(const D3D8Device* device, const VertexSpan& span)
{
    const DWORD* ts = device->stageStates[0];
    if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
        return SpanAlphaOpaque(device, span);
    }
    switch (ts[D3DTSS_ALPHAOP]) {
    case D3DTOP_SELECTARG1:
        return ArgumentAlphaIsOne(device, ts[D3DTSS_ALPHAARG1], span);
    case D3DTOP_SELECTARG2:
        return ArgumentAlphaIsOne(device, ts[D3DTSS_ALPHAARG2], span);
    case D3DTOP_MODULATE:  // 1 * 1 is 1
        return ArgumentAlphaIsOne(device, ts[D3DTSS_ALPHAARG1], span) &&
               ArgumentAlphaIsOne(device, ts[D3DTSS_ALPHAARG2], span);
    case D3DTOP_DISABLE:  // the diffuse alpha passes
        return SpanAlphaOpaque(device, span);
    default:
        return false;
    }
}

// Blending as the render states ask, except where it cannot change a pixel: source times one
// plus destination times zero, or source alpha over the destination when every fragment's
// alpha is 1 (then each channel is s * 1 + d * 0 = s, alpha included).
void ApplyBlend(D3D8Device* device, const VertexSpan& span, bool depthLeftOut)
{
    const DWORD* rs = device->renderStates;
    D3D8GlShadow& gl = device->gl;
    DWORD srcBlend = rs[D3DRS_SRCBLEND];
    DWORD dstBlend = rs[D3DRS_DESTBLEND];
    bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    if (blend && !TestDrawPlainly() && rs[D3DRS_BLENDOP] == D3DBLENDOP_ADD) {
        bool replace = srcBlend == D3DBLEND_ONE && dstBlend == D3DBLEND_ZERO;
        bool over =
            (srcBlend == D3DBLEND_SRCALPHA && dstBlend == D3DBLEND_INVSRCALPHA) || srcBlend == D3DBLEND_BOTHSRCALPHA;
        if (replace || (over && FragmentAlphaIsOne(device, span))) {
            blend = false;
        }
    }
    TestNoteDraw(blend, depthLeftOut);
    if (!gl.valid || blend != gl.blend) {
        if (blend) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        gl.blend = blend;
    }
    if (blend) {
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
}

// Stage 0's filters and addressing, on the device's one sampler object; a parameter goes to
// OpenGL only when it changes.
void ApplySampler(D3D8Device* device)
{
    const DWORD* ts = device->stageStates[0];
    GLuint s = device->sampler;
    D3D8SamplerShadow& set = device->samplerState;
    bool all = !set.valid || TestDrawPlainly();
    bool magLinear = ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
    bool minLinear = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    GLint magFilter = magLinear ? GL_LINEAR : GL_NEAREST;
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
    if (all || magFilter != set.magFilter) {
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magFilter);
        set.magFilter = magFilter;
    }
    if (all || minFilter != set.minFilter) {
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
        set.minFilter = minFilter;
    }
    const GLenum wrapNames[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    const DWORD addressStates[3] = {D3DTSS_ADDRESSU, D3DTSS_ADDRESSV, D3DTSS_ADDRESSW};
    for (int i = 0; i < 3; ++i) {
        GLint wrap = StatesAddressMode(ts[addressStates[i]]);
        if (all || wrap != set.wrap[i]) {
            glSamplerParameteri(s, wrapNames[i], wrap);
            set.wrap[i] = wrap;
        }
    }
    // The rest only where a stage asks for it: Mesa's software rasterizer samples markedly
    // slower once a bias, a level clamp or anisotropy is set, even at their neutral values.
    bool border = ts[D3DTSS_ADDRESSU] == D3DTADDRESS_BORDER || ts[D3DTSS_ADDRESSV] == D3DTADDRESS_BORDER ||
                  ts[D3DTSS_ADDRESSW] == D3DTADDRESS_BORDER;
    DWORD bc = border ? ts[D3DTSS_BORDERCOLOR] : 0;
    if (all || bc != set.borderColor) {
        float colour[4] = {float((bc >> 16) & 255) / 255.0f, float((bc >> 8) & 255) / 255.0f, float(bc & 255) / 255.0f,
                           float(bc >> 24) / 255.0f};
        glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, colour);
        set.borderColor = bc;
    }
    if (all || ts[D3DTSS_MIPMAPLODBIAS] != set.lodBias) {
        glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, FloatFromBits(ts[D3DTSS_MIPMAPLODBIAS]));
        set.lodBias = ts[D3DTSS_MIPMAPLODBIAS];
    }
    // The most detailed level a texture may use; OpenGL's default clamps nothing.
    float minLod = ts[D3DTSS_MAXMIPLEVEL] > 0 ? float(ts[D3DTSS_MAXMIPLEVEL]) : -1000.0f;
    if (all || minLod != set.minLod) {
        glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, minLod);
        set.minLod = minLod;
    }
    DWORD anisotropy = ts[D3DTSS_MAXANISOTROPY];
    bool anisotropic = ts[D3DTSS_MINFILTER] == D3DTEXF_ANISOTROPIC || ts[D3DTSS_MAGFILTER] == D3DTEXF_ANISOTROPIC;
    float maxAnisotropy = anisotropic && anisotropy > 1 ? float(anisotropy) : 1.0f;
    if (all || maxAnisotropy != set.anisotropy) {
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, maxAnisotropy);
        set.anisotropy = maxAnisotropy;
    }
    set.valid = true;
    if (!device->gl.valid || device->gl.sampler != s) {
        glBindSampler(0, s);
        device->gl.sampler = s;
    }
}

// Everything a draw needs: program, uniforms, fixed states, depth, blending, sampler, texture.
bool PrepareDraw(D3D8Device* device, const VertexSpan& span, D3DPRIMITIVETYPE type)
{
    DeviceMakeCurrent(device);
    D3D8GlShadow& gl = device->gl;
    bool depthLeftOut = DepthTestLeftOut(device, span, type);
    bool depthUsed = device->renderStates[D3DRS_ZENABLE] != D3DZB_FALSE && device->hasDepth;
    if (depthUsed && !depthLeftOut && (device->owedDepthClear || device->owedDepthDrawCount > 0)) {
        DrawPayOwedDepth(device);
    }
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
    // Whether the depth test and blending can be left out depends on the vertices as well.
    ApplyDepth(device, depthLeftOut);
    ApplyBlend(device, span, depthLeftOut);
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
    if (depthLeftOut && device->renderStates[D3DRS_ZWRITEENABLE]) {
        OweDepth(device, span, type);
    }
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
    if (gl.attribFvf == 0xffffffff || gl.attribBuffer != buffer || TestDrawPlainly()) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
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

// What is owed to the depth buffer: the clear, then each owed draw's depth writes, made by
// drawing its positions again with its program and culling, colour writes off and the depth
// test passing all, which covers the very pixels it covered and writes the depth 0 it had.
// OpenGL's state is then unknown to the device.
void DrawPayOwedDepth(D3D8Device* device)
{
    if (!device->owedDepthClear && device->owedDepthDrawCount == 0) {
        return;
    }
    DeviceMakeCurrent(device);
    glBindFramebuffer(GL_FRAMEBUFFER, device->framebuffer);
    glViewport(0, 0, device->backWidth, device->backHeight);
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (device->owedDepthClear) {
        glClearDepth(double(device->owedDepthClearValue));
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(kAttribPosition);
    glDisableVertexAttribArray(kAttribDiffuse);
    glDisableVertexAttribArray(kAttribTexCoord);
    glVertexAttribPointer(kAttribPosition, 4, GL_FLOAT, GL_FALSE, GLsizei(4 * sizeof(float)),
                          device->owedDepthPositions);
    for (int i = 0; i < device->owedDepthDrawCount; ++i) {
        const D3D8OwedDepthDraw& owed = device->owedDepthDraws[i];
        glUseProgram(owed.program);
        if (owed.cull) {
            glEnable(GL_CULL_FACE);
            glFrontFace(owed.frontFace);
        } else {
            glDisable(GL_CULL_FACE);
        }
        glDrawArrays(owed.mode, GLint(owed.first), GLsizei(owed.count));
    }
    DrawForgetOwedDepth(device);
    DeviceForgetGlState(device);
}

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
    VertexSpan span = {stream->bytes.data(), StartVertex, count, streamStride, stream};
    if (!PrepareDraw(this, span, PrimitiveType)) {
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
    VertexSpan span = {static_cast<const BYTE*>(pVertexStreamZeroData), 0, count, VertexStreamZeroStride, nullptr};
    if (!PrepareDraw(this, span, PrimitiveType)) {
        return D3DERR_DRIVERINTERNALERROR;
    }
    SetVertexSource(this, 0, static_cast<const BYTE*>(pVertexStreamZeroData), VertexStreamZeroStride);
    glDrawArrays(StatesPrimitiveMode(PrimitiveType), 0, GLsizei(count));
    return D3D_OK;
}
