// lean_drawing_test.cpp: the device leaves blending out only where it cannot change a pixel:
// each case drawn plainly and leanly over the same background, the pictures compared pixel
// by pixel, and whether OpenGL blended the lean draw checked against what the case allows.
#include "d3d_fixture.h"

#include <cstring>

namespace {

// Fills every texel of one level of a texture with `texel`, but the one at (1, 1) (where the
// level has it) with `odd`.
void FillLevel(IDirect3DTexture8* texture, UINT level, DWORD texel, DWORD odd)
{
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
        DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < desc.Width; ++x) {
            row[x] = x == 1 && y == 1 ? odd : texel;
        }
    }
    ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
}

// A quad facing the eye across the middle of the screen, with its texture repeated 8 times
// so that every texel shows.
void FacingQuad(WorldVertex (&v)[4], DWORD diffuse)
{
    v[0] = {-1.0f, 1.0f, 3.0f, diffuse, 0.0f, 0.0f};
    v[1] = {1.0f, 1.0f, 3.0f, diffuse, 8.0f, 0.0f};
    v[2] = {1.0f, -1.0f, 3.0f, diffuse, 8.0f, 8.0f};
    v[3] = {-1.0f, -1.0f, 3.0f, diffuse, 0.0f, 8.0f};
}

class LeanDrawing : public D3DFixture {
protected:
    // Draws `draw` after the game's states and `states` over the clear colour, plainly or
    // leanly; the picture goes to `frame`, and *blended tells whether OpenGL blended.
    void DrawOnce(bool plain, const std::function<void()>& states, const std::function<void()>& draw, bool* blended)
    {
        D3DTestDrawPlainly(plain);
        ClearAndBegin(0xFF3060A0);
        SetGameStates();
        states();
        int before = D3DTestBlendedDrawCount();
        int drawsBefore = D3DTestDrawCount();
        draw();
        EXPECT_EQ(D3DTestDrawCount(), drawsBefore + 1);
        *blended = D3DTestBlendedDrawCount() != before;
        EndFrame();
        D3DTestDrawPlainly(false);
    }

    // Both ways: the pictures must be the same, the plain one blended, the lean one as expected.
    void Compare(const std::function<void()>& states, const std::function<void()>& draw, bool leanBlends)
    {
        bool plainBlended = false;
        bool leanBlended = true;
        DrawOnce(true, states, draw, &plainBlended);
        std::vector<DWORD> plain = frame;
        DrawOnce(false, states, draw, &leanBlended);
        EXPECT_TRUE(plainBlended);
        EXPECT_EQ(leanBlended, leanBlends);
        size_t differing = 0;
        for (size_t i = 0; i < frame.size(); ++i) {
            differing += frame[i] != plain[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << "pixels that differ between the plain and the lean picture";
    }
};

TEST_F(LeanDrawing, BlendingGoesOnlyWhereEveryFragmentIsOpaque)
{
    struct Case {
        const char* name;
        DWORD texel;
        DWORD oddTexel;  // one texel of level 0
        DWORD level1;    // every texel of the second level
        DWORD diffuse;
        bool bound;
        DWORD colorOp;
        DWORD alphaOp;
        DWORD alphaArg1;
        DWORD srcBlend;
        DWORD dstBlend;
        DWORD textureFactor;
        bool leanBlends;
    };
    const DWORD opaque = 0xFFE0C0A0;
    const DWORD see = 0x80E0C0A0;
    const Case cases[] = {
        {"opaque texture, opaque vertices", opaque, opaque, opaque, 0xFF808080, true, D3DTOP_MODULATE, D3DTOP_MODULATE,
         D3DTA_TEXTURE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, false},
        {"one texel of alpha 254", opaque, 0xFEE0C0A0, opaque, 0xFF808080, true, D3DTOP_MODULATE, D3DTOP_MODULATE,
         D3DTA_TEXTURE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, true},
        {"a see-through second level", opaque, opaque, 0x00000000, 0xFF808080, true, D3DTOP_MODULATE, D3DTOP_MODULATE,
         D3DTA_TEXTURE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, true},
        {"vertex alpha 254", opaque, opaque, opaque, 0xFE808080, true, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DTA_TEXTURE,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, true},
        {"alpha from the vertices only", see, see, see, 0xFF808080, true, D3DTOP_MODULATE, D3DTOP_SELECTARG2,
         D3DTA_TEXTURE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, false},
        {"alpha from the texture only", see, see, see, 0xFF808080, true, D3DTOP_MODULATE, D3DTOP_SELECTARG1,
         D3DTA_TEXTURE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, true},
        {"the complement of an opaque texture", opaque, opaque, opaque, 0xFF808080, true, D3DTOP_MODULATE,
         D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, true},
        {"an opaque texture factor", see, see, see, 0x40808080, true, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DTA_TFACTOR,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF102030, false},
        {"a see-through texture factor", opaque, opaque, opaque, 0xFF808080, true, D3DTOP_MODULATE, D3DTOP_SELECTARG1,
         D3DTA_TFACTOR, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xC0102030, true},
        {"no texture: opaque white", see, see, see, 0xFF808080, false, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DTA_TEXTURE,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, false},
        {"colour operation off: the vertex alpha", see, see, see, 0xFF808080, true, D3DTOP_DISABLE, D3DTOP_MODULATE,
         D3DTA_TEXTURE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, false},
        {"one and zero", see, see, see, 0x80808080, true, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DBLEND_ONE,
         D3DBLEND_ZERO, 0, false},
        {"adding, though opaque", opaque, opaque, opaque, 0xFF808080, true, D3DTOP_MODULATE, D3DTOP_MODULATE,
         D3DTA_TEXTURE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0, true},
        {"both source alpha", opaque, opaque, opaque, 0xFF808080, true, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DTA_TEXTURE,
         D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        FillLevel(texture, 0, c.texel, c.oddTexel);
        FillLevel(texture, 1, c.level1, c.level1);
        WorldVertex v[4];
        FacingQuad(v, c.diffuse);
        auto states = [&] {
            device->SetTexture(0, c.bound ? texture : nullptr);
            device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
            device->SetRenderState(D3DRS_SRCBLEND, c.srcBlend);
            device->SetRenderState(D3DRS_DESTBLEND, c.dstBlend);
            device->SetRenderState(D3DRS_TEXTUREFACTOR, c.textureFactor);
        };
        Compare(
            states, [&] { device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(WorldVertex)); }, c.leanBlends);
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

// A border colour that is not opaque can show through the texture's edges.
TEST_F(LeanDrawing, SeeThroughBorderKeepsBlending)
{
    IDirect3DTexture8* texture = MakeTexture(4, 4, [](int, int) { return 0xFFE0C0A0u; });
    WorldVertex v[4];
    FacingQuad(v, 0xFFFFFFFF);
    const DWORD borders[2] = {0x00FFFFFF, 0xFF00FF00};
    for (DWORD border : borders) {
        SCOPED_TRACE(border);
        auto states = [&] {
            device->SetTexture(0, texture);
            device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
            device->SetTextureStageState(0, D3DTSS_BORDERCOLOR, border);
        };
        Compare(
            states, [&] { device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(WorldVertex)); },
            (border >> 24) != 255);
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

// What the device knows of a texture and a vertex buffer follows each Unlock.
TEST_F(LeanDrawing, AnUnlockChangesWhatIsKnown)
{
    IDirect3DTexture8* texture = MakeTexture(4, 4, [](int, int) { return 0xFFE0C0A0u; });
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(WorldVertex), 0, kFvfWorld, D3DPOOL_MANAGED, &buffer), D3D_OK);
    auto fillBuffer = [&](DWORD diffuse) {
        WorldVertex q[4];
        FacingQuad(q, diffuse);
        WorldVertex list[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
        BYTE* bytes = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
        std::memcpy(bytes, list, sizeof list);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    };
    auto states = [&] {
        device->SetTexture(0, texture);
        device->SetStreamSource(0, buffer, sizeof(WorldVertex));
    };
    auto draw = [&] { device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2); };

    fillBuffer(0xFFFFFFFF);
    Compare(states, draw, false);
    // The same span again: the answer kept for the buffer holds until it is unlocked.
    Compare(states, draw, false);
    fillBuffer(0x80FFFFFF);
    Compare(states, draw, true);
    fillBuffer(0xFFFFFFFF);
    Compare(states, draw, false);
    FillLevel(texture, 0, 0xFFE0C0A0, 0x00000000);
    Compare(states, draw, true);
    FillLevel(texture, 0, 0xFFE0C0A0, 0xFFFFFFFF);
    Compare(states, draw, false);
    // A texture never unlocked is sent as it stands, all zeros: see-through (a fresh one for
    // each of the two draws, as each draw sends it).
    IDirect3DTexture8* fresh[2] = {nullptr, nullptr};
    int made = 0;
    Compare(
        [&] {
            ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &fresh[made]), D3D_OK);
            device->SetTexture(0, fresh[made++]);
            device->SetStreamSource(0, buffer, sizeof(WorldVertex));
        },
        draw, true);
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8* t : fresh) {
        if (t != nullptr) {
            t->Release();
        }
    }

    device->SetStreamSource(0, nullptr, 0);
    device->SetTexture(0, nullptr);
    buffer->Release();
    texture->Release();
}

}  // namespace
