// states.cpp: Direct3D 8's render and texture stage state defaults, which of them the stand-in
// carries out, and their translation to OpenGL values.
#include "d3d8/d3d8_private.h"

#include <cstring>

namespace {

DWORD FloatBits(float value)
{
    // Float states travel in DWORD slots as raw bits, not as converted numbers: 1.0f is stored as
    // 0x3f800000, not 1. Copying the bytes avoids the undefined behaviour of reading a float
    // through a DWORD pointer.
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The accepted operations are those OperationText can write. An operation added here without a
// case there would silently draw the diffuse colour.
bool IsTextureOp(DWORD op, bool alpha)
{
    switch (op) {
    case D3DTOP_DISABLE:
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
    case D3DTOP_ADD:
    case D3DTOP_ADDSIGNED:
    case D3DTOP_ADDSIGNED2X:
    case D3DTOP_SUBTRACT:
    case D3DTOP_ADDSMOOTH:
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM:
    case D3DTOP_BLENDCURRENTALPHA:
        return true;
    // These four combine an argument's colour with its alpha, which has no meaning for the alpha
    // channel, so they are refused there.
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
    case D3DTOP_MODULATECOLOR_ADDALPHA:
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return !alpha;
    // Bump mapping, dot product, premodulate and the three-argument operations end up here.
    default:
        return false;
    }
}

bool IsTextureArg(DWORD arg)
{
    // Only the selector and the two modifier flags may be set, which are the six bits ProgramKey
    // keeps per argument. TEXTURE with COMPLEMENT passes; any higher bit would be lost in the key,
    // so it is refused.
    if ((arg & ~DWORD(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) != 0) {
        return false;
    }
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT:
    case D3DTA_TEXTURE:
    case D3DTA_TFACTOR:
    // Specular and temporary are legal arguments, but ArgumentText reads both as zero.
    case D3DTA_SPECULAR:
    case D3DTA_TEMP:
        return true;
    default:
        return false;
    }
}

// Both ends count. The callers rely on the enumerations being consecutive, so that every value
// between the two names is a valid one.
bool InRange(DWORD value, DWORD low, DWORD high)
{
    return value >= low && value <= high;
}

}  // namespace

void StatesSetDefaults(D3D8Device* device)
{
    DWORD* rs = device->renderStates;
    // Every state not named below starts at 0, which turns off fog, alpha test, alpha blending and
    // stencil. The presentation parameters and behaviour flags must be set in the device before
    // this call, as two defaults depend on them.
    std::memset(rs, 0, sizeof device->renderStates);
    rs[D3DRS_ZENABLE] = device->params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    // ONE and ZERO make the source replace the target, so turning on blending alone changes
    // nothing until the factors are set.
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Fog start, end and density are floats kept as bits; writing a plain 1 would store a tiny
    // denormal number instead of 1.0.
    rs[D3DRS_FOGSTART] = FloatBits(0.0f);
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = 1;  // keep
    rs[D3DRS_STENCILZFAIL] = 1;
    rs[D3DRS_STENCILPASS] = 1;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xffffffff;
    rs[D3DRS_STENCILWRITEMASK] = 0xffffffff;
    rs[D3DRS_TEXTUREFACTOR] = 0xffffffff;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = 1;   // first vertex colour
    rs[D3DRS_SPECULARMATERIALSOURCE] = 2;  // second vertex colour
    rs[D3DRS_SOFTWAREVERTEXPROCESSING] = (device->behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = FloatBits(0.0f);
    rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xffffffff;
    rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
    // One bit for each of red, green, blue and alpha: all four are written.
    rs[D3DRS_COLORWRITEENABLE] = 0xf;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONORDER] = 3;  // cubic
    rs[D3DRS_NORMALORDER] = 1;    // linear

    // The arrays are written directly and no dirty flag is raised here, so anything derived from
    // older values has to be refreshed by the caller.
    std::memset(device->stageStates, 0, sizeof device->stageStates);
    for (int stage = 0; stage < kD3DStageCount; ++stage) {
        DWORD* ts = device->stageStates[stage];
        // Stage 0 starts as texture times diffuse colour, since CURRENT means diffuse at the first
        // stage. The disabled stage 1 ends the cascade there.
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        // Alpha comes from the texture alone by default; the diffuse alpha has no effect until the
        // operation is changed.
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = DWORD(stage);
        ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_MAXANISOTROPY] = 1;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
}

// States that would change the picture in ways the stand-in does not draw are refused with
// D3DERR_INVALIDCALL at their default-breaking values; states without visible effect here
// (lighting and material sources: no lights exist; stencil values while stencil is off) are kept.
HRESULT StatesCheckRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // This only judges the value and stores nothing. A state must be named in a case below to be
    // accepted at all.
    bool ok = false;
    switch (state) {
    case D3DRS_ZENABLE:
        // The third Direct3D mode, the w-buffer, is refused.
        ok = value == D3DZB_FALSE || value == D3DZB_TRUE;
        break;
    case D3DRS_FILLMODE:
        ok = InRange(value, D3DFILL_POINT, D3DFILL_SOLID);
        break;
    case D3DRS_SHADEMODE:
        // Flat shading is refused because the shaders interpolate the diffuse colour across the
        // primitive. PHONG is accepted and draws the same as GOURAUD, as the shade mode never
        // reaches the shader text.
        ok = value == D3DSHADE_GOURAUD || value == D3DSHADE_PHONG;
        break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
        // The range includes the two BOTH values, which StatesBlendFactor resolves into separate
        // source and destination factors.
        ok = InRange(value, D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA);
        break;
    case D3DRS_CULLMODE:
        ok = InRange(value, D3DCULL_NONE, D3DCULL_CCW);
        break;
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC:
        ok = InRange(value, D3DCMP_NEVER, D3DCMP_ALWAYS);
        break;
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
        // These are the values 0 to 3, which is what lets ProgramKey store the mode in two bits.
        ok = InRange(value, D3DFOG_NONE, D3DFOG_LINEAR);
        break;
    case D3DRS_BLENDOP:
        ok = InRange(value, D3DBLENDOP_ADD, D3DBLENDOP_MAX);
        break;
    // Any value passes for this group. Switches are therefore tested for non-zero rather than
    // compared with TRUE, as ProgramKey does with FOGENABLE, and float states may hold any bit
    // pattern.
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_LASTPIXEL:
    case D3DRS_ALPHAREF:
    case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_FOGENABLE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_ZVISIBLE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_CLIPPING:
    case D3DRS_LIGHTING:
    case D3DRS_AMBIENT:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_SOFTWAREVERTEXPROCESSING:
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
    case D3DRS_MULTISAMPLEANTIALIAS:
    case D3DRS_MULTISAMPLEMASK:
    case D3DRS_PATCHEDGESTYLE:
    case D3DRS_PATCHSEGMENTS:
    case D3DRS_DEBUGMONITORTOKEN:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_TWEENFACTOR:
    case D3DRS_POSITIONORDER:
    case D3DRS_NORMALORDER:
        ok = true;
        break;
    // Only their defaults: no stencil buffer, no wrapping of coordinates, no range fog,
    // no depth bias, no vertex blending, no user clip planes, no point sprites.
    case D3DRS_LINEPATTERN:
    case D3DRS_EDGEANTIALIAS:
    case D3DRS_ZBIAS:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_STENCILENABLE:
    case D3DRS_WRAP0:
    case D3DRS_WRAP1:
    case D3DRS_WRAP2:
    case D3DRS_WRAP3:
    case D3DRS_WRAP4:
    case D3DRS_WRAP5:
    case D3DRS_WRAP6:
    case D3DRS_WRAP7:
    case D3DRS_VERTEXBLEND:
    case D3DRS_CLIPPLANEENABLE:
    case D3DRS_POINTSPRITEENABLE:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_INDEXEDVERTEXBLENDENABLE:
        ok = value == 0;
        break;
    default:
        ok = false;
        break;
    }
    return ok ? D3D_OK : D3DERR_INVALIDCALL;
}

// Stage 0 is drawn in full; the later stages may only stay disabled.
HRESULT StatesCheckStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    // The stage is unsigned, so this one comparison also catches a negative number converted by
    // the caller. It comes first because the checks below treat every stage but 0 alike.
    if (stage >= DWORD(kD3DStageCount)) {
        return D3DERR_INVALIDCALL;
    }
    bool ok = false;
    switch (type) {
    case D3DTSS_COLOROP:
        // ProgramKey reads stage 0 only, so an operation enabled on a later stage would be ignored
        // in the picture; it is refused instead.
        ok = stage == 0 ? IsTextureOp(value, false) : value == D3DTOP_DISABLE;
        break;
    case D3DTSS_ALPHAOP:
        ok = stage == 0 ? IsTextureOp(value, true) : value == D3DTOP_DISABLE;
        break;
    // Arguments are accepted on every stage, since on a disabled stage they have no effect.
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
        ok = IsTextureArg(value);
        break;
    case D3DTSS_RESULTARG:
        // There is no temporary register in the generated shader, so a result can go nowhere but
        // to the current colour.
        ok = value == D3DTA_CURRENT;
        break;
    case D3DTSS_TEXCOORDINDEX:
        // A stage may use only its own coordinate set, and the flags for generated coordinates,
        // which sit in the high bits, fail the comparison. Stage 0 thus reads set 0, the one whose
        // offset StatesVertexLayout records.
        ok = value == stage || (stage == 0 && value == 0);
        break;
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW:
        ok = InRange(value, D3DTADDRESS_WRAP, D3DTADDRESS_MIRRORONCE);
        break;
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
        // NONE is refused for these two but allowed for the mip filter below, where it means that
        // only one level is used.
        ok = InRange(value, D3DTEXF_POINT, D3DTEXF_ANISOTROPIC);
        break;
    case D3DTSS_MIPFILTER:
        ok = InRange(value, D3DTEXF_NONE, D3DTEXF_LINEAR);
        break;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
        // The vertex shader passes coordinates through unchanged, so no texture transform can be
        // honoured.
        ok = value == 0;
        break;
    // The bump values may be anything: the operations that would use them are refused by
    // IsTextureOp.
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BORDERCOLOR:
    case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_MAXANISOTROPY:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
        ok = true;
        break;
    default:
        ok = false;
        break;
    }
    return ok ? D3D_OK : D3DERR_INVALIDCALL;
}

uint32_t StatesDirtyForRenderState(D3DRENDERSTATETYPE state)
{
    switch (state) {
    // These are exactly the render states ProgramKey reads. A state added to the key must be added
    // here too, or a change to it would not be flagged as needing another program.
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
        return DirtyProgram;
    // These are values rather than shader text: the program stays the same and only its uniforms
    // change, so animating fog distances or the texture factor builds no new programs.
    case D3DRS_ALPHAREF:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_TEXTUREFACTOR:
        return DirtyConstants;
    // Depth, blending, culling, fill mode and colour mask are OpenGL state outside the program.
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_CULLMODE:
    case D3DRS_FILLMODE:
    case D3DRS_COLORWRITEENABLE:
        return DirtyFixed;
    // The remaining states are stored but flag nothing to redo.
    default:
        return 0;
    }
}

uint32_t StatesDirtyForStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
{
    // Later stages stay disabled, so a change to them cannot alter the picture.
    if (stage != 0) {
        return 0;
    }
    switch (type) {
    // The same six stage states that ProgramKey packs; the two lists must stay in step.
    case D3DTSS_COLOROP:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAOP:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
        return DirtyProgram;
    // Addressing and filtering belong to the sampler, so they need neither a new program nor new
    // uniforms.
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW:
    case D3DTSS_BORDERCOLOR:
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER:
    case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_MAXANISOTROPY:
        return DirtySampler;
    default:
        return 0;
    }
}

// BOTHSRCALPHA and BOTHINVSRCALPHA set both factors from the source one.
GLenum StatesBlendFactor(DWORD blend, bool source)
{
    // Called once for each factor. The source flag matters only for the two BOTH values, where the
    // caller must pass the source blend value in both calls: BOTHSRCALPHA then gives SRC_ALPHA for
    // the source and ONE_MINUS_SRC_ALPHA for the destination.
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BOTHSRCALPHA:
        return source ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA:
        return source ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    default:
        return GL_ONE;
    }
}

GLenum StatesCompareFunc(DWORD func)
{
    switch (func) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    // Takes in ALWAYS as well as any value StatesCheckRenderState would refuse.
    default:
        return GL_ALWAYS;
    }
}

GLenum StatesBlendEquation(DWORD op)
{
    switch (op) {
    // Both libraries agree on the direction: SUBTRACT is source minus destination, REVSUBTRACT
    // destination minus source. MIN and MAX ignore the blend factors in OpenGL.
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

GLint StatesAddressMode(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        // Clamping to the edge keeps the border colour out of the outermost texels; only BORDER
        // uses that colour.
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return GL_MIRROR_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// Position (XYZ or XYZRHW), then normal, point size, diffuse, specular, texture coordinate
// sets; each set's size comes from its two bits at 16 + 2 * set (0: two floats, 1: three,
// 2: four, 3: one). Blend weights are not drawn.
bool StatesVertexLayout(DWORD fvf, D3D8VertexLayout* layout)
{
    // On false the layout may be partly written, since the position fields are set before the
    // later checks, so it may be used only after true.
    if ((fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2 | D3DFVF_LASTBETA_UBYTE4)) != 0) {
        return false;
    }
    // The running byte offset. It must grow in the fixed order of the vertex format, also for
    // fields that are not drawn, or everything behind them would be read from the wrong place.
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        layout->pretransformed = false;
        layout->positionSize = 3;
        offset = 12;
        break;
    case D3DFVF_XYZRHW:
        layout->pretransformed = true;
        layout->positionSize = 4;
        offset = 16;
        break;
    // Positions with blend weights end here.
    default:
        return false;
    }
    if (fvf & D3DFVF_NORMAL) {
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        offset += 4;
    }
    // -1 marks a vertex without the field; 0 could not be mistaken for it either, as the position
    // always comes first.
    layout->diffuseOffset = -1;
    if (fvf & D3DFVF_DIFFUSE) {
        layout->diffuseOffset = int(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        offset += 4;
    }
    UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold up to 15, but Direct3D allows eight sets. The limit also keeps the
    // shift below at 30 or less, within the 32 bits of fvf.
    if (sets > 8) {
        return false;
    }
    layout->texCoordOffset = -1;
    for (UINT set = 0; set < sets; ++set) {
        UINT floats = 2;
        switch ((fvf >> (16 + 2 * set)) & 3) {
        case 0:
            floats = 2;
            break;
        case 1:
            floats = 3;
            break;
        case 2:
            floats = 4;
            break;
        default:
            floats = 1;
            break;
        }
        if (set == 0) {
            // The shader takes two coordinates, so a one-float first set is refused. Later sets
            // may have any size because they only add to the vertex size.
            if (floats < 2) {
                return false;
            }
            layout->texCoordOffset = int(offset);
        }
        offset += 4 * floats;
    }
    // XYZRHW with diffuse and one two-float set: diffuse at 16, coordinates at 20, size 28. XYZ
    // with a normal and the same set: no diffuse, coordinates at 24, size 32.
    layout->size = offset;
    return true;
}

UINT StatesVertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount)
{
    // 0 stands for an invalid request as well as an empty one. The upper limit keeps the products
    // below from overflowing: 0x1000000 triangles need 50331648 vertices, well within 32 bits.
    if (primitiveCount == 0 || primitiveCount > 0x1000000) {
        return 0;
    }
    switch (type) {
    case D3DPT_POINTLIST:
        return primitiveCount;
    case D3DPT_LINELIST:
        return primitiveCount * 2;
    case D3DPT_LINESTRIP:
        return primitiveCount + 1;
    case D3DPT_TRIANGLELIST:
        return primitiveCount * 3;
    // After the first triangle each vertex adds one more, so 3 triangles take 5 vertices here
    // against 9 in a list.
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return primitiveCount + 2;
    default:
        return 0;
    }
}

GLenum StatesPrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    // Unknown types would come out as a fan too. StatesVertexCount returns 0 for them, so checking
    // the count first keeps them from being drawn.
    default:
        return GL_TRIANGLE_FAN;
    }
}
