// shaders.cpp: the GLSL programs that carry out the fixed-function pipeline, one per
// combination of vertex kind, fog mode, stage 0 operations and alpha test, built on first use.
#include "d3d8/d3d8_private.h"

#include <string>

namespace {

// Packs the states that select the shader text into one key.
uint64_t ProgramKey(const D3D8Device* device)
{
    // Only stage 0 is read, because StatesCheckStageState lets the later stages hold nothing but
    // disabled operations. Any state that changes the shader text must get bits here, or two
    // different states would share one program.
    const DWORD* rs = device->renderStates;
    const DWORD* ts = device->stageStates[0];
    // Layout from the low end: bit 0 vertex kind, 1-2 fog, 3-7 colour operation, 8-13 and 14-19
    // colour arguments, 20-24 alpha operation, 25-30 and 31-36 alpha arguments, 37-40 alpha test.
    // VertexSource and FragmentSource unpack the same positions, so a changed width must be
    // carried through all three.
    uint64_t key = 0;
    bool pretransformed = device->layout.pretransformed;
    key |= pretransformed ? 1u : 0u;
    // Fog: pixel (table) fog when a table mode is set, else vertex fog; never for
    // pre-transformed vertices. Both are computed per vertex here, by eye depth.
    uint64_t fog = 0;
    if (rs[D3DRS_FOGENABLE] && !pretransformed) {
        fog = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    }
    // The fog modes run from 0 to 3 and fit two bits. Linear fog (3) on untransformed vertices
    // gives 3 << 1 = 6 in the low three bits.
    key |= (fog & 3) << 1;
    key |= uint64_t(ts[D3DTSS_COLOROP] & 31) << 3;
    key |= uint64_t(ts[D3DTSS_COLORARG1] & 63) << 8;
    key |= uint64_t(ts[D3DTSS_COLORARG2] & 63) << 14;
    key |= uint64_t(ts[D3DTSS_ALPHAOP] & 31) << 20;
    key |= uint64_t(ts[D3DTSS_ALPHAARG1] & 63) << 25;
    key |= uint64_t(ts[D3DTSS_ALPHAARG2] & 63) << 31;
    uint64_t alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? (rs[D3DRS_ALPHAFUNC] & 15) : 0;
    // ALWAYS passes every pixel, so it is folded into 0, the value for no alpha test, and both
    // share one program. No real function is lost, as NEVER, the lowest, is 1.
    if (alphaFunc == D3DCMP_ALWAYS) {
        alphaFunc = 0;
    }
    key |= alphaFunc << 37;
    return key;
}

// One stage argument as a vec4 expression. At stage 0 the current colour is the diffuse one.
std::string ArgumentText(DWORD arg)
{
    std::string source;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT:
        source = "diffuse";
        break;
    case D3DTA_TEXTURE:
        source = "texel";
        break;
    case D3DTA_TFACTOR:
        source = "uTextureFactor";
        break;
    default:  // specular and temporary registers hold zero
        source = "vec4(0.0)";
        break;
    }
    // Replication goes inside the complement: TEXTURE with both flags becomes (vec4(1.0) -
    // vec4((texel).a)). The result remains a vec4 whatever the flags, so OperationText can put a
    // swizzle on it.
    if (arg & D3DTA_ALPHAREPLICATE) {
        source = "vec4((" + source + ").a)";
    }
    if (arg & D3DTA_COMPLEMENT) {
        source = "(vec4(1.0) - " + source + ")";
    }
    return source;
}

// The result of one operation on arguments a1 and a2 (swizzle ".rgb" or ".a").
std::string OperationText(DWORD op, const std::string& a1, const std::string& a2, const char* part)
{
    // The parentheses make the swizzle apply to the whole argument, so "texel" with ".rgb" becomes
    // "(texel).rgb". Results may leave 0..1; FragmentSource clamps them after the operation, not
    // before.
    std::string x = "(" + a1 + ")" + part;
    std::string y = "(" + a2 + ")" + part;
    switch (op) {
    case D3DTOP_SELECTARG1:
        return x;
    case D3DTOP_SELECTARG2:
        return y;
    case D3DTOP_MODULATE:
        return x + " * " + y;
    case D3DTOP_MODULATE2X:
        return x + " * " + y + " * 2.0";
    case D3DTOP_MODULATE4X:
        return x + " * " + y + " * 4.0";
    case D3DTOP_ADD:
        return x + " + " + y;
    case D3DTOP_ADDSIGNED:
        return x + " + " + y + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
        return "(" + x + " + " + y + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT:
        return x + " - " + y;
    // The product is taken off so that the sum of two values in 0..1 cannot pass 1: 0.5 and 0.5
    // give 0.5 + 0.5 - 0.25 = 0.75.
    case D3DTOP_ADDSMOOTH:
        return x + " + " + y + " - " + x + " * " + y;
    // mix(y, x, a) is y * (1 - a) + x * a, so the first argument shows fully at alpha 1. At stage
    // 0 the current alpha is the diffuse alpha, which is why both cases share one text.
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDCURRENTALPHA:
        return "mix(" + y + ", " + x + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + y + ", " + x + ", texel.a)";
    case D3DTOP_BLENDFACTORALPHA:
        return "mix(" + y + ", " + x + ", uTextureFactor.a)";
    // The first argument counts as already multiplied by its alpha, so only the second is scaled.
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return x + " + " + y + " * (1.0 - texel.a)";
    // This and the next three take alpha from the unswizzled a1, since x already carries ".rgb";
    // GLSL spreads that single float over the three channels. IsTextureOp accepts them for colour
    // only.
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return x + " + (" + a1 + ").a * " + y;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return x + " * " + y + " + (" + a1 + ").a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return "(1.0 - (" + a1 + ").a) * " + y + " + " + x;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return "(1.0 - " + x + ") * " + y + " + (" + a1 + ").a";
    default:  // disabled: the current colour passes
        return std::string("diffuse") + part;
    }
}

// alpha8 is a whole number from 0 to 255 held in a float, so uAlphaRef has to be on the same scale
// for the comparisons, above all the equal and not equal ones, to work.
const char* CompareText(uint64_t func)
{
    switch (func) {
    case D3DCMP_NEVER:
        return "false";
    case D3DCMP_LESS:
        return "alpha8 < uAlphaRef";
    case D3DCMP_EQUAL:
        return "alpha8 == uAlphaRef";
    case D3DCMP_LESSEQUAL:
        return "alpha8 <= uAlphaRef";
    case D3DCMP_GREATER:
        return "alpha8 > uAlphaRef";
    case D3DCMP_NOTEQUAL:
        return "alpha8 != uAlphaRef";
    case D3DCMP_GREATEREQUAL:
        return "alpha8 >= uAlphaRef";
    default:
        return "true";
    }
}

std::string VertexSource(uint64_t key)
{
    bool pretransformed = (key & 1) != 0;
    uint64_t fog = (key >> 1) & 3;
    std::string s =
        "#version 450 core\n"
        "layout(location = 0) in vec4 aPosition;\n"
        "layout(location = 1) in vec4 aDiffuse;\n"
        "layout(location = 2) in vec2 aTexCoord;\n"
        "uniform mat4 uTransform;\n"
        "uniform vec4 uEyeDepth;\n"
        "uniform vec4 uFog;\n"
        "out vec4 vDiffuse;\n"
        "out vec2 vTexCoord;\n"
        "out float vFog;\n"
        "void main() {\n";
    // OpenGL divides gl_Position by its w, so the position is multiplied by w first and comes out
    // unchanged. With rhw 0.5, w is 2 and ndc.x 0.25 is sent as 0.5, which divides back to 0.25.
    if (pretransformed) {
        // Pixels (centres on whole numbers, y down) and depth 0..1, with w = 1 / rhw kept
        // for perspective-correct interpolation.
        s += "    float w = 1.0 / aPosition.w;\n"
             "    vec4 ndc = uTransform * vec4(aPosition.xyz, 1.0);\n"
             "    gl_Position = vec4(ndc.xyz * w, w);\n";
    } else {
        // Row vectors: the matrix arrives as the transpose GLSL multiplies from the left.
        s += "    vec4 p = vec4(aPosition.xyz, 1.0);\n"
             "    gl_Position = uTransform * p;\n";
    }
    s += "    vDiffuse = aDiffuse;\n"
         "    vTexCoord = aTexCoord;\n";
    // The fog cases use p, which is declared only in the untransformed branch above. They compile
    // because ProgramKey sets fog to 0 for pre-transformed vertices. A vFog of 1 leaves the colour
    // alone and 0 replaces it with the fog colour.
    switch (fog) {
    // With uFog.x at 100 and uFog.y at 0.02, depth 75 gives (100 - 75) * 0.02 = 0.5; from depth
    // 100 on the fog is full.
    case D3DFOG_LINEAR:
        s += "    float depth = dot(uEyeDepth, p);\n"
             "    vFog = clamp((uFog.x - depth) * uFog.y, 0.0, 1.0);\n";
        break;
    case D3DFOG_EXP:
        s += "    float depth = dot(uEyeDepth, p);\n"
             "    vFog = clamp(exp(-depth * uFog.z), 0.0, 1.0);\n";
        break;
    // The density in uFog.z is multiplied in before squaring, so it is squared too. At density 0.1
    // and depth 20 this gives exp(-4), about 0.02, where EXP gives exp(-2), about 0.14.
    case D3DFOG_EXP2:
        s += "    float depth = dot(uEyeDepth, p) * uFog.z;\n"
             "    vFog = clamp(exp(-depth * depth), 0.0, 1.0);\n";
        break;
    default:
        s += "    vFog = 1.0;\n";
        break;
    }
    s += "}\n";
    return s;
}

std::string FragmentSource(uint64_t key)
{
    uint64_t fog = (key >> 1) & 3;
    DWORD colorOp = DWORD((key >> 3) & 31);
    DWORD colorArg1 = DWORD((key >> 8) & 63);
    DWORD colorArg2 = DWORD((key >> 14) & 63);
    DWORD alphaOp = DWORD((key >> 20) & 31);
    DWORD alphaArg1 = DWORD((key >> 25) & 63);
    DWORD alphaArg2 = DWORD((key >> 31) & 63);
    uint64_t alphaFunc = (key >> 37) & 15;

    std::string colour;
    std::string alpha;
    if (colorOp == D3DTOP_DISABLE) {
        // A disabled colour operation ends the cascade for alpha too.
        colour = "diffuse.rgb";
        alpha = "diffuse.a";
    } else {
        colour = OperationText(colorOp, ArgumentText(colorArg1), ArgumentText(colorArg2), ".rgb");
        alpha = OperationText(alphaOp, ArgumentText(alphaArg1), ArgumentText(alphaArg2), ".a");
    }

    // clang-format off
    std::string s =
        "#version 450 core\n"
        "in vec4 vDiffuse;\n"
        "in vec2 vTexCoord;\n"
        "in float vFog;\n"
        "uniform sampler2D uTexture;\n"
        "uniform vec4 uTextureFactor;\n"
        "uniform vec3 uFogColor;\n"
        "uniform float uAlphaRef;\n"
        "out vec4 fragColor;\n"
        "void main() {\n"
        "    vec4 diffuse = vDiffuse;\n"
        "    vec4 texel = texture(uTexture, vTexCoord);\n"
        "    vec3 colour = clamp(" + colour + ", 0.0, 1.0);\n"
        "    float alpha = clamp(" + alpha + ", 0.0, 1.0);\n";
    // Alpha is rounded to the nearest of 256 steps before the test, so 0.5 becomes floor(128.0) =
    // 128. CompareText states when a pixel passes, hence the negation before discard.
    if (alphaFunc != 0) {
        s += "    float alpha8 = floor(alpha * 255.0 + 0.5);\n"
             "    if (!(" + std::string(CompareText(alphaFunc)) + ")) discard;\n";
    }
    // Fog comes after the colour clamp and leaves alpha untouched, so neither the alpha test nor
    // blending by source alpha depends on it.
    if (fog != D3DFOG_NONE) {
        s += "    colour = mix(uFogColor, colour, vFog);\n";
    }
    s += "    fragColor = vec4(colour, alpha);\n"
         "}\n";
    // clang-format on
    return s;
}

D3D8Program* BuildProgram(D3D8Device* device, uint64_t key)
{
    // Programs are not evicted, so a full table yields null for every new key until
    // ShadersReleaseAll empties it.
    if (device->programCount >= kD3DProgramCapacity) {
        return nullptr;
    }
    GLuint program = DeviceBuildProgram(VertexSource(key).c_str(), FragmentSource(key).c_str());
    if (program == 0) {
        return nullptr;
    }
    // The slot is taken only once the program exists; a failed build uses none, and the same key
    // is tried again at the next request.
    D3D8Program* p = &device->programs[device->programCount++];
    p->key = key;
    p->program = program;
    // A uniform the linked program does not use, such as uFog without fog, has location -1, which
    // OpenGL silently ignores on upload.
    p->uTransform = glGetUniformLocation(program, "uTransform");
    p->uEyeDepth = glGetUniformLocation(program, "uEyeDepth");
    p->uFog = glGetUniformLocation(program, "uFog");
    p->uFogColor = glGetUniformLocation(program, "uFogColor");
    p->uTextureFactor = glGetUniformLocation(program, "uTextureFactor");
    p->uAlphaRef = glGetUniformLocation(program, "uAlphaRef");
    // Slots are reused after ShadersReleaseAll, so the serials of the program that held this one
    // before must be cleared.
    p->transformSerial = 0;
    p->constantSerial = 0;
    glProgramUniform1i(program, glGetUniformLocation(program, "uTexture"), 0);
    // Pre-transformed vertices need only this fixed matrix, so it is uploaded once here. It holds
    // the back buffer size of this moment; after a size change the programs must be released and
    // built again.
    if (key & 1) {
        // Pixel to clip space for the back buffer, with Direct3D's pixel centres on whole
        // numbers: pixel x covers x - 0.5 .. x + 0.5, which OpenGL numbers x .. x + 1.
        double w = device->backWidth;
        // At width 640, pixel 0 maps to 1/640 - 1, half a pixel inside the left edge, and pixel
        // 639 to 1 - 1/640. The nudge moves y by kFillRuleNudge of a pixel towards +y in clip
        // space. The array is column by column, so the offsets come last.
        double h = device->backHeight;
        // clang-format off
        float m[16] = {float(2.0 / w), 0.0f, 0.0f, 0.0f,
                       0.0f, float(-2.0 / h), 0.0f, 0.0f,
                       0.0f, 0.0f, 1.0f, 0.0f,
                       float(1.0 / w - 1.0), float(1.0 - (1.0 - 2.0 * kFillRuleNudge) / h), 0.0f, 1.0f};
        // clang-format on
        glProgramUniformMatrix4fv(program, p->uTransform, 1, GL_FALSE, m);
    }
    return p;
}

}  // namespace

D3D8Program* ShadersProgramFor(D3D8Device* device)
{
    uint64_t key = ProgramKey(device);
    // Consecutive draws often keep their states, and this check then spares the search.
    // currentProgram is only read here; making the result current is left to the caller.
    if (device->currentProgram != nullptr && device->currentProgram->key == key) {
        return device->currentProgram;
    }
    for (int i = 0; i < device->programCount; ++i) {
        if (device->programs[i].key == key) {
            // The pointer leads into the device's own table and holds until ShadersReleaseAll;
            // callers must not free it.
            return &device->programs[i];
        }
    }
    return BuildProgram(device, key);
}

void ShadersReleaseAll(D3D8Device* device)
{
    for (int i = 0; i < device->programCount; ++i) {
        glDeleteProgram(device->programs[i].program);
    }
    // Zeroing the count and the current pointer keeps ShadersProgramFor from matching a key whose
    // program is already deleted. The OpenGL context must be current for the deletions above.
    device->programCount = 0;
    device->currentProgram = nullptr;
}
