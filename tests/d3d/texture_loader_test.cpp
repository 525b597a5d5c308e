// texture_loader_test.cpp: D3DXCreateTextureFromFileExA on tiny BMP, PNG, JPEG and DDS files:
// decoding, the DDS reader's layouts, the rebuilt mip chain and every kind of bad file.
#include "d3d_fixture.h"
#include "picture_bytes.h"

#include "d3dx8/image_decode.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#ifndef PELLMOOR_D3D_FIXTURES
#error "PELLMOOR_D3D_FIXTURES names the folder of committed fixture files"
#endif

namespace {

// Declared ahead because the fixture's member below takes a vector of it by reference, which needs
// only the name. The full type must be defined before that member's body.
struct BadPicture;

// The usual path of a test is Write to put bytes in the scratch folder, Load to make a texture of
// them, Level to read the texels back and ExpectTexels to compare. The test releases a texture it
// was given; nothing here does that for it.
class TextureLoading : public D3DFixture {
protected:
    void ExpectEachFailsCleanly(const std::vector<BadPicture>& cases);
    void SetUp() override
    {
        // The base fixture goes up first and, in TearDown, comes down last, so the folder exists
        // only while the base is set up.
        D3DFixture::SetUp();
        folder = ScratchFolder();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        D3DFixture::TearDown();
    }

    // Returns the full path, ready for Load. Loops use one name for case after case and rely on
    // the new bytes replacing the old ones.
    std::string Write(const char* name, const Bytes& bytes)
    {
        std::string path = folder + "/" + name;
        WriteFixtureFile(path, bytes);
        return path;
    }

    // As the game calls it: sizes and levels from the file, linear filters, no colour key.
    HRESULT Load(const std::string& path, IDirect3DTexture8** texture, D3DCOLOR colourKey = 0)
    {
        // The zeros are width, height, level count and usage, in that order. A colour key of 0
        // turns keying off, so tests without a key see their texels unchanged.
        return D3DXCreateTextureFromFileExA(device, path.c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, colourKey, nullptr, nullptr,
                                            texture);
    }

    // A level's texels, rows from the top.
    std::vector<DWORD> Level(IDirect3DTexture8* texture, UINT level, UINT* width = nullptr, UINT* height = nullptr)
    {
        D3DSURFACE_DESC desc;
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        // The rows below are read as one DWORD per texel, which holds only for a 32-bit format, so
        // the format is checked before the lock.
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        D3DLOCKED_RECT locked;
        std::vector<DWORD> out;
        // On a failed lock the result is empty and width and height are not written. Callers start
        // those at 0 and compare the texel count, so the failure still shows up in their own
        // checks.
        if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) {
            return out;
        }
        for (UINT y = 0; y < desc.Height; ++y) {
            // Pitch counts bytes and may be larger than four times the width, so the step to row y
            // is made on a BYTE pointer and cast afterwards. Only desc.Width texels are copied,
            // which leaves row padding out of the result.
            const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            out.insert(out.end(), row, row + desc.Width);
        }
        texture->UnlockRect(level);
        if (width != nullptr) {
            *width = desc.Width;
        }
        if (height != nullptr) {
            *height = desc.Height;
        }
        return out;
    }

    std::string folder;
};

void ExpectTexels(const std::vector<DWORD>& got, const std::vector<DWORD>& want, int tolerance, const std::string& what)
{
    // The sizes must agree before the loop indexes both vectors. ASSERT_EQ returns from this
    // helper only, so the calling test carries on and still reaches its Release.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(ColourNear(got[i], want[i], tolerance)) << what << ", texel " << i;
    }
}

TEST_F(TextureLoading, Bmp24BottomUpWithPaddedRows)
{
    // Listed from the top row down. Three 24-bit texels take 9 bytes, which a BMP row pads to 12,
    // so a reader that missed the padding would shift the second row. The first row's pure red,
    // green and blue would reveal swapped channels, and six different texels reveal flipped rows.
    const std::vector<uint32_t> pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030, 0xFF405060, 0xFF708090};
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(Load(Write("p.bmp", Bmp24(3, 2, pixels)), &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 2u);  // 3x2, 1x1
    ExpectTexels(Level(texture, 0), std::vector<DWORD>(pixels.begin(), pixels.end()), 0, "24-bit BMP");
    texture->Release();
}

// Blending is on for everything drawn, so a BMP's fourth byte counts only with an alpha mask.
TEST_F(TextureLoading, BmpAlphaOnlyFromAnExplicitMask)
{
    const std::vector<uint32_t> pixels = {0x40FF0000, 0x8000FF00, 0x000000FF, 0xC0FFFFFF};
    for (bool mask : {false, true}) {
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(Load(Write(mask ? "mask.bmp" : "plain.bmp", Bmp32(2, 2, pixels, mask)), &texture), D3D_OK);
        std::vector<DWORD> want;
        for (uint32_t p : pixels) {
            // Without the mask the stored fourth byte is dropped and the texel is opaque:
            // 0x000000FF is expected as 0xFF0000FF. With the mask it is expected exactly as
            // written, alpha 0 included.
            want.push_back(mask ? p : (p | 0xFF000000));
        }
        ExpectTexels(Level(texture, 0), want, 0, mask ? "alpha mask" : "no alpha mask");
        texture->Release();
    }
}

TEST_F(TextureLoading, PngKeepsItsAlpha)
{
    // Partly transparent texels keep their colour as stored: 0x20102030 must come back unchanged,
    // so colours multiplied by their alpha on the way in would fail here.
    const std::vector<uint32_t> pixels = {0xFFFF0000, 0x80FFFFFF, 0x00000000, 0x20102030};
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(Load(Write("p.png", Png(2, 2, pixels)), &texture), D3D_OK);
    ExpectTexels(Level(texture, 0), std::vector<DWORD>(pixels.begin(), pixels.end()), 0, "PNG");
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    texture->Release();
}

// A committed 16 by 16 JPEG: light upper half, dark lower half.
TEST_F(TextureLoading, JpegIsOpaqueAndUpright)
{
    IDirect3DTexture8* texture = nullptr;
    D3DXIMAGE_INFO info;
    // Called directly rather than through Load because the test also wants the image info. The
    // path is joined from adjacent string literals, so the macro has to expand to a quoted string.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, PELLMOOR_D3D_FIXTURES "/halves.jpg", 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                           D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, &info, nullptr,
                                           &texture),
              D3D_OK);
    EXPECT_EQ(info.Width, 16u);
    EXPECT_EQ(info.Height, 16u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    std::vector<DWORD> texels = Level(texture, 0);
    ASSERT_EQ(texels.size(), 256u);
    // Row 2 and row 13, both at column 8, lie well inside their halves and away from the edge
    // between rows 7 and 8, where JPEG blurs. The tolerance of 8 allows for lossy coding; an
    // upside-down picture would swap the two values.
    EXPECT_TRUE(ColourNear(texels[2 * 16 + 8], 0xFFF0F0F0, 8));
    EXPECT_TRUE(ColourNear(texels[13 * 16 + 8], 0xFF101010, 8));
    // The sides go 16, 8, 4, 2, 1, which makes five levels.
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    texture->Release();
}

// One DXT1 colour block: colours, then 2-bit indices row by row.
Bytes Dxt1Block(uint16_t c0, uint16_t c1, const int (&indices)[16])
{
    Bytes b;
    PutU16(b, c0);
    PutU16(b, c1);
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        // Texel i, counted along the rows from the top left, takes bits 2i and 2i+1. Indices 0, 1,
        // 3, 0 in the first row give 0 + (1 << 2) + (3 << 4) = 0x34 as the lowest byte.
        bits |= uint32_t(indices[i]) << (2 * i);
    }
    PutU32(b, bits);
    return b;
}

// One DDS file and what it must decode to. The header and data are joined by Dds() when the case
// runs, and the header's width and height double as the expected size of level 0.
struct DdsCase {
    const char* name;
    DdsHeader header;
    Bytes data;
    std::vector<DWORD> want;  // the first level
    int tolerance;
};

// Builds the table that DdsLayouts runs through: seven uncompressed layouts, three
// block-compressed ones, then two about the mip count. Expected texels are A8R8G8B8 whatever the
// file's own layout.
std::vector<DdsCase> DdsCases()
{
    std::vector<DdsCase> cases;
    // Masks are stored in the order red, green, blue, alpha. An alpha mask of 0 means the layout
    // has no alpha, and the cases using it expect opaque texels.
    auto uncompressed = [](uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t w, uint32_t h) {
        DdsHeader header;
        header.width = w;
        header.height = h;
        header.bitCount = bits;
        header.masks[0] = r;
        header.masks[1] = g;
        header.masks[2] = b;
        header.masks[3] = a;
        return header;
    };
    // Texels are stored low byte first: 30 20 10 80 reads as 0x80102030. The second texel has
    // alpha 0 and must keep its colour.
    cases.push_back({"A8R8G8B8",
                     uncompressed(32, 0xff0000, 0xff00, 0xff, 0xff000000, 2, 1),
                     {0x30, 0x20, 0x10, 0x80, 0x01, 0x02, 0x03, 0x00},
                     {0x80102030, 0x00030201},
                     0});
    // The same bytes as the case above, but with no alpha mask the fourth byte is ignored: both
    // 0x80 and 0x00 there become 0xFF.
    cases.push_back({"X8R8G8B8",
                     uncompressed(32, 0xff0000, 0xff00, 0xff, 0, 2, 1),
                     {0x30, 0x20, 0x10, 0x80, 0x01, 0x02, 0x03, 0x00},
                     {0xFF102030, 0xFF030201},
                     0});
    // Two texels of three bytes make a row of 6 bytes with no padding to a multiple of four,
    // unlike a BMP row.
    cases.push_back({"R8G8B8",
                     uncompressed(24, 0xff0000, 0xff00, 0xff, 0, 2, 1),
                     {0x30, 0x20, 0x10, 0x01, 0x02, 0x03},
                     {0xFF102030, 0xFF030201},
                     0});
    // 0xFC00 has the top bit and the five red bits set, hence opaque red. 0x001F has the top bit
    // clear, so its blue comes out with alpha 0.
    cases.push_back({"A1R5G5B5",
                     uncompressed(16, 0x7c00, 0x3e0, 0x1f, 0x8000, 2, 1),
                     {0x00, 0xfc, 0x1f, 0x00},
                     {0xFFFF0000, 0x000000FF},
                     0});
    // The top bit differs between the two texels, clear in 0x7C00 and set in 0x83E0, and must make
    // no difference: both are opaque.
    cases.push_back({"X1R5G5B5",
                     uncompressed(16, 0x7c00, 0x3e0, 0x1f, 0, 2, 1),
                     {0x00, 0x7c, 0xe0, 0x83},
                     {0xFFFF0000, 0xFF00FF00},
                     0});
    // 0x8410 holds red 16, green 32 and blue 16. Scaled to 8 bits, 16 of 31 is 132 (0x84) and 32
    // of 63 is 130 (0x82).
    cases.push_back({"R5G6B5",
                     uncompressed(16, 0xf800, 0x7e0, 0x1f, 0, 3, 1),
                     {0x00, 0xf8, 0xe0, 0x07, 0x10, 0x84},
                     {0xFFFF0000, 0xFF00FF00, 0xFF848284},
                     0});
    // Each four-bit value is multiplied by 17, which repeats its digit: 0x8421 becomes 0x88442211.
    cases.push_back({"A4R4G4B4",
                     uncompressed(16, 0xf00, 0xf0, 0xf, 0xf000, 2, 1),
                     {0xf0, 0xf0, 0x21, 0x84},
                     {0xFF00FF00, 0x88442211},
                     0});

    // DXT1, 5 by 3, with its one-bit alpha: a three-colour block (c0 <= c1, index 3
    // transparent) beside a four-colour one of which only the first column shows.
    {
        // Compressed sizes round up to whole 4 by 4 blocks, so 5 by 3 takes two blocks side by
        // side. The texels of the fourth row and of columns 5 to 7 are stored but must not reach
        // the result.
        DdsHeader header;
        header.width = 5;
        header.height = 3;
        header.fourCC = 0x31545844;  // "DXT1"
        const int a[16] = {0, 1, 3, 0, 1, 0, 3, 1, 3, 3, 0, 1, 0, 0, 0, 0};
        const int b[16] = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // 0x001F (blue) is less than 0xF800 (red), which selects the three-colour mode where index
        // 3 is transparent.
        Bytes data = Dxt1Block(0x001f, 0xf800, a);
        // 0xFFFF is greater than 0x0000, so this block has four colours. Index 2 is two thirds
        // white and one third black, 170 or 0xAA per channel; index 1 is black and index 0 white.
        Bytes right = Dxt1Block(0xffff, 0x0000, b);
        data.insert(data.end(), right.begin(), right.end());
        const DWORD blue = 0xFF0000FF, red = 0xFFFF0000, clear = 0x00000000;
        // Each expected row is four texels from the left block and one from the right. The
        // tolerance of 1 leaves room for rounding the blended grey.
        cases.push_back({"DXT1 5x3",
                         header,
                         data,
                         {blue, red, clear, blue, 0xFFAAAAAA, red, blue, clear, red, 0xFF000000, clear, clear, blue,
                          red, 0xFFFFFFFF},
                         1});
    }
    // DXT3, 4 by 4: explicit four-bit alpha over a red colour block.
    {
        DdsHeader header;
        header.width = 4;
        header.height = 4;
        header.fourCC = 0x33545844;  // "DXT3"
        Bytes data;
        uint64_t alpha = 0;
        const int levels[16] = {0, 5, 10, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
        for (int i = 0; i < 16; ++i) {
            // Widened before the shift because the last texel's value moves up by 60 bits, beyond
            // a 32-bit integer.
            alpha |= uint64_t(levels[i]) << (4 * i);
        }
        // The eight alpha bytes, low half first, come before the colour block. Values 0, 5, 10 and
        // 15 widen to 0x00, 0x55, 0xAA and 0xFF, the alphas expected in the first row.
        PutU32(data, uint32_t(alpha));
        PutU32(data, uint32_t(alpha >> 32));
        // With index 0 throughout, each texel takes the first colour, red, so only the alpha
        // varies.
        const int zero[16] = {};
        Bytes colour = Dxt1Block(0xf800, 0x001f, zero);
        data.insert(data.end(), colour.begin(), colour.end());
        std::vector<DWORD> want(16, 0xFFFF0000);
        want[0] = 0x00FF0000;
        want[1] = 0x55FF0000;
        want[2] = 0xAAFF0000;
        cases.push_back({"DXT3 4x4", header, data, want, 0});
    }
    // DXT5, 6 by 5 (not a power of two): four blocks, each with its first texel transparent.
    {
        DdsHeader header;
        header.width = 6;
        header.height = 5;
        header.fourCC = 0x35545844;  // "DXT5"
        Bytes data;
        const int zero[16] = {};
        // 6 by 5 rounds up to 8 by 8, two blocks across and two down, stored left to right and
        // then down.
        for (int block = 0; block < 4; ++block) {
            // The first two bytes are the alpha end points, 255 for index 0 and 0 for index 1. The
            // six bytes after them hold 3-bit indices, and the single set bit gives texel 0 index
            // 1 and leaves the others at index 0.
            Bytes alpha = {255, 0, 0x01, 0, 0, 0, 0, 0};  // texel 0 takes alpha index 1
            data.insert(data.end(), alpha.begin(), alpha.end());
            Bytes colour = Dxt1Block(0x07e0, 0x0000, zero);
            data.insert(data.end(), colour.begin(), colour.end());
        }
        std::vector<DWORD> want(30, 0xFF00FF00);
        // The first texels of the four blocks sit at columns 0 and 4 of rows 0 and 4, which in
        // rows of six are positions 0, 4, 24 and 28.
        for (int at : {0, 4, 4 * 6 + 0, 4 * 6 + 4}) {
            want[size_t(at)] = 0x0000FF00;
        }
        cases.push_back({"DXT5 6x5", header, data, want, 0});
    }
    // Stored mip levels are checked for presence but not read: level 1 is rebuilt.
    {
        DdsHeader header = uncompressed(32, 0xff0000, 0xff00, 0xff, 0xff000000, 2, 2);
        header.mipCount = 2;
        header.mipCountFlag = true;
        Bytes data;
        // Four opaque black texels fill level 0 and the fifth is the stored level 1. A rebuilt
        // level 1 is black as well, so DdsLayouts can tell from 0x12345678 that the stored one was
        // used.
        for (uint32_t p : {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0x12345678u}) {
            PutU32(data, p);
        }
        cases.push_back({"A8R8G8B8 with a stored mip level", header, data, std::vector<DWORD>(4, 0xFF000000), 0});
    }
    // A mip count without its flag means one level.
    {
        DdsHeader header = uncompressed(32, 0xff0000, 0xff00, 0xff, 0xff000000, 1, 1);
        // Nine levels would be too many for a 1 by 1 picture, and the data holds a single texel,
        // so this loads only if the count is ignored.
        header.mipCount = 9;
        cases.push_back({"mip count without its flag", header, {1, 2, 3, 4}, {0x04030201}, 0});
    }
    return cases;
}

TEST_F(TextureLoading, DdsLayouts)
{
    for (const DdsCase& c : DdsCases()) {
        IDirect3DTexture8* texture = nullptr;
        // Stops at the first case that does not load, because the lines below use the texture.
        ASSERT_EQ(Load(Write("t.dds", Dds(c.header, c.data)), &texture), D3D_OK) << c.name;
        UINT width = 0;
        UINT height = 0;
        ExpectTexels(Level(texture, 0, &width, &height), c.want, c.tolerance, c.name);
        EXPECT_EQ(width, c.header.width) << c.name;
        EXPECT_EQ(height, c.header.height) << c.name;
        // Only the 1 by 1 case has a single level. The others have a level 1, which must be
        // readable and free of the marker texel.
        if (texture->GetLevelCount() > 1) {
            // Every chain below is the box filter of the level above (here: one level down).
            std::vector<DWORD> next = Level(texture, 1);
            EXPECT_FALSE(next.empty());
            for (DWORD texel : next) {
                EXPECT_NE(texel, 0x12345678u) << c.name << ": a stored level was read";
            }
        }
        texture->Release();
    }
}

// 5 by 3 gives 2 by 1 and 1 by 1; the last column and row above are left out.
TEST_F(TextureLoading, MipChainOfFiveByThree)
{
    // The last column and row hold 250 in red and 7 in alpha, far from their neighbours, so a
    // filter that took them in would miss the expected values.
    const int red[3][5] = {{10, 20, 30, 40, 250}, {50, 60, 70, 80, 250}, {250, 250, 250, 250, 250}};
    const int alpha[3][5] = {{255, 0, 255, 0, 7}, {255, 255, 0, 0, 7}, {7, 7, 7, 7, 7}};
    DdsHeader header;
    header.width = 5;
    header.height = 3;
    Bytes data;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Green is 255 and blue 0 in every texel, so both must come through the averaging
            // unchanged and any carry between channels would show.
            PutU32(data, (uint32_t(alpha[y][x]) << 24) | (uint32_t(red[y][x]) << 16) | 0x0000FF00);
        }
    }
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(Load(Write("chain.dds", Dds(header, data)), &texture), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    UINT w = 0;
    UINT h = 0;
    std::vector<DWORD> level1 = Level(texture, 1, &w, &h);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 1u);
    // Red is (10+20+50+60)/4 = 35 and (30+40+70+80)/4 = 55. Alpha is 765/4 = 191.25, rounded to
    // 191, and 255/4 = 63.75, rounded to 64.
    ExpectTexels(level1, {0xBF23FF00, 0x4037FF00}, 0, "level 1");  // red 35, 55; alpha 191, 64
    std::vector<DWORD> level2 = Level(texture, 2, &w, &h);
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(h, 1u);
    // Made from level 1 as it was rounded, not from level 0: red (35+55)/2 = 45, alpha (191+64)/2
    // = 127.5, rounded up to 128.
    ExpectTexels(level2, {0x802DFF00}, 0, "level 2");  // red 45, alpha 128
    texture->Release();
}

// Every channel of every texel below is the rounded average of the texels above it, at every
// size the chain passes through, extremes included (a reference computed channel by channel).
TEST(MipLevels, EveryChannelIsTheRoundedAverageOfTheTexelsAbove)
{
    // A fixed start value makes the texels the same on each run, so a failure can be repeated. The
    // step below relies on unsigned arithmetic wrapping at 32 bits.
    uint32_t state = 12345;
    // Even sizes, odd ones whose last column and row drop out, and single rows and columns, where
    // only two texels are averaged instead of four.
    const UINT sizes[][2] = {{64, 32}, {7, 5}, {8, 1}, {1, 6}, {2, 2}};
    for (const auto& size : sizes) {
        const UINT width = size[0];
        const UINT height = size[1];
        std::vector<DWORD> above(size_t(width) * height);
        for (size_t i = 0; i < above.size(); ++i) {
            state = state * 1103515245u + 12345u;
            // White at every seventh position and zero at every eleventh of the rest put channel
            // sums at their limits, where a carry into the next channel would show.
            above[i] = i % 7 == 0 ? 0xFFFFFFFFu : i % 11 == 0 ? 0u : state;
        }
        // Halving rounds down but never below 1: 7 by 5 gives 3 by 2, and 8 by 1 gives 4 by 1.
        const UINT nextWidth = width > 1 ? width / 2 : 1;
        const UINT nextHeight = height > 1 ? height / 2 : 1;
        // Three texels beyond the level hold a marker; the first of them is checked after the call
        // to catch a write past the end.
        std::vector<DWORD> below(size_t(nextWidth) * nextHeight + 3, 0xDEADBEEF);
        BuildNextMipLevel(above.data(), width, height, width, below.data(), nextWidth);
        const UINT across = width > 1 ? 2 : 1;
        const UINT down = height > 1 ? 2 : 1;
        for (UINT y = 0; y < nextHeight; ++y) {
            for (UINT x = 0; x < nextWidth; ++x) {
                DWORD want = 0;
                for (int c = 0; c < 4; ++c) {
                    DWORD sum = 0;
                    for (UINT j = 0; j < down; ++j) {
                        for (UINT i = 0; i < across; ++i) {
                            // For a width of 7, x reaches 2 and the columns read are 0 to 5, so
                            // column 6 plays no part. Where a side is 1, down or across is 1 and
                            // no second row or column is read.
                            sum += (above[size_t(y * down + j) * width + x * across + i] >> (8 * c)) & 255;
                        }
                    }
                    // Adding half the divisor rounds halves up: a sum of 255 over two texels gives
                    // (255+1)/2 = 128, and 765 over four gives (765+2)/4 = 191.
                    want |= ((sum + across * down / 2) / (across * down)) << (8 * c);
                }
                ASSERT_EQ(below[size_t(y) * nextWidth + x], want) << width << "x" << height << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(below[size_t(nextWidth) * nextHeight], 0xDEADBEEFu) << "nothing past the level";
    }
}

// The bad-file tables, one per format: each case fails with a negative result, leaves the out
// texture alone, creates nothing, and the decoder names its fault.
struct BadPicture {
    const char* name;
    Bytes bytes;
    const char* fault;  // part of the decoder's fault text
};

// Takes its bytes by value, so the caller's good file stays whole for the next case. The count
// kept must not exceed the size, since resize would then add zeros instead of cutting.
Bytes Cut(Bytes b, size_t keep)
{
    b.resize(keep);
    return b;
}

// Overwrites bytes in place on a copy; the length stays the same and checksums are not recomputed.
// The patched range must lie inside the file.
Bytes Patched(Bytes b, size_t at, std::initializer_list<uint8_t> with)
{
    for (uint8_t v : with) {
        b[at++] = v;
    }
    return b;
}

// A 4 by 4 A8R8G8B8 DDS file, changed by `change` before it is written out.
template <typename Change>
Bytes SmallDds(Change change)
{
    DdsHeader header;
    header.width = 4;
    header.height = 4;
    // 64 bytes, exactly one 4 by 4 level of four bytes per texel. A case that claims more than
    // that has too little data unless `change` also resizes it.
    Bytes data(4 * 4 * 4, 0x55);
    change(header, data);
    return Dds(header, data);
}

// Runs each case twice: through a file and the loader for the result, the out pointer and the live
// count, then straight through DecodeImage, which alone hands back the fault text. The caller must
// hold no texture, since the live count is expected to be 0.
void TextureLoading::ExpectEachFailsCleanly(const std::vector<BadPicture>& cases)
{
    // A made-up address that is never dereferenced. Unlike a null pointer it shows whether a
    // failed load wrote anything to the out parameter, even null.
    IDirect3DTexture8* const sentinel = reinterpret_cast<IDirect3DTexture8*>(0x1234);
    for (const BadPicture& c : cases) {
        IDirect3DTexture8* texture = sentinel;
        HRESULT result = Load(Write("bad.bin", c.bytes), &texture);
        EXPECT_TRUE(FAILED(result)) << c.name;
        EXPECT_EQ(texture, sentinel) << c.name;
        DecodedImage image;
        const char* fault = nullptr;
        EXPECT_TRUE(FAILED(DecodeImage(c.bytes.data(), c.bytes.size(), &image, &fault))) << c.name;
        // A null fault must stop here because the next line builds a std::string from it.
        ASSERT_NE(fault, nullptr) << c.name;
        EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << c.name << ": " << fault;
        EXPECT_EQ(D3DTestLiveCount(D3DTestTexture), 0) << c.name;
    }
}

TEST_F(TextureLoading, BadDdsFilesFailCleanly)
{
    Bytes good = SmallDds([](DdsHeader&, Bytes&) {});
    // Offset 4 is the header's size field, just after the four-byte magic, and 76 is the pixel
    // format's own size field. A complete header with its magic is 128 bytes, so keeping 100 cuts
    // inside it.
    ExpectEachFailsCleanly({
        {"DDS header cut short", Cut(good, 100), "DDS header cut short"},
        {"DDS header size not 124", Patched(good, 4, {125}), "not 124"},
        {"DDS pixel format size not 32", Patched(good, 76, {31}), "not 32"},
        {"DDS level data cut short", Cut(good, good.size() - 1), "fewer bytes than its levels need"},
        {"DDS levels claimed beyond the data", SmallDds([](DdsHeader& h, Bytes&) {
             // Three levels of 4 by 4 need 64 + 16 + 4 = 84 bytes, and the file holds 64.
             h.mipCount = 3;
             h.mipCountFlag = true;
         }),
         "fewer bytes than its levels need"},
        {"DDS more levels than log2 of the size plus one", SmallDds([](DdsHeader& h, Bytes& d) {
             // Sides 4, 2 and 1 allow three levels. The data is enlarged to 4096 bytes so that the
             // fourth level, and not a shortage of data, is the fault found.
             h.mipCount = 4;
             h.mipCountFlag = true;
             d.resize(4096);
         }),
         "more mip levels"},
        {"DDS wider than 4096", SmallDds([](DdsHeader& h, Bytes&) {
             h.width = 4097;
             h.height = 1;
         }),
         "4097x1 is larger than 4096 texels on a side"},
        {"DDS of width 0", SmallDds([](DdsHeader& h, Bytes&) { h.width = 0; }), "is 0"},
        {"DDS unknown layout", SmallDds([](DdsHeader& h, Bytes&) { h.fourCC = 0x32495441; }),
         "layout unknown"},  // "ATI2"
        {"DDS unknown masks", SmallDds([](DdsHeader& h, Bytes&) {
             h.masks[0] = 0xff;
             h.masks[2] = 0xff0000;
             h.masks[3] = 0;
             h.masks[1] = 0xff00;
             // At 16 bits per texel the blue mask 0xFF0000 lies outside the texel, so these masks
             // match no layout.
             h.bitCount = 16;
         }),
         "layout unknown"},
        {"DDS huge claimed size", SmallDds([](DdsHeader& h, Bytes&) {
             // 4096 is still an allowed side, so the size itself passes. The claim of 4096 x 4096
             // x 4 bytes, 64 MiB, then meets 64 bytes of data.
             h.width = 4096;
             h.height = 4096;
         }),
         "fewer bytes than its levels need"},
    });
}

TEST_F(TextureLoading, BadBmpFilesFailCleanly)
{
    Bytes bmp = Bmp24(3, 3, std::vector<uint32_t>(9, 0xFF123456));
    // Offset 22 is the height field, low byte first, so 01 10 00 00 reads as 0x1001 = 4097.
    // Keeping 20 bytes ends the file inside the info header that follows the 14-byte file header.
    ExpectEachFailsCleanly({
        {"BMP rows cut short", Cut(bmp, bmp.size() - 3), "fewer bytes than its rows need"},
        {"BMP taller than 4096", Patched(bmp, 22, {0x01, 0x10, 0x00, 0x00}), "3x4097 is larger than 4096 texels"},
        {"BMP header cut short", Cut(bmp, 20), "BMP header cut short"},
    });
}

TEST_F(TextureLoading, BadPngFilesFailCleanly)
{
    Bytes png = Png(3, 3, std::vector<uint32_t>(9, 0xFF123456));
    // Offset 16 is the IHDR width, high byte first: 00 00 10 01 is 4097. The patch leaves the
    // chunk's checksum out of date, yet the size fault is expected, so the size has to be judged
    // before the checksum is.
    ExpectEachFailsCleanly({
        {"PNG cut short", Cut(png, png.size() - 20), "cannot be decoded"},
        {"PNG wider than 4096", Patched(png, 16, {0x00, 0x00, 0x10, 0x01}), "4097x3 is larger than 4096 texels"},
        {"PNG damaged data", Patched(png, 45, {0xde, 0xad, 0xbe, 0xef}), "cannot be decoded"},
    });
}

// The JPEG with its frame header's size changed (the first SOF0 or SOF2 marker's fields).
Bytes WithFrameSize(Bytes b, uint16_t width, uint16_t height)
{
    // Looks at every byte pair after the start-of-image marker instead of walking from segment to
    // segment, and changes the first match only. The bound keeps the size fields within the file;
    // with no match the bytes come back unchanged.
    for (size_t i = 2; i + 9 < b.size(); ++i) {
        if (b[i] == 0xff && (b[i + 1] == 0xc0 || b[i + 1] == 0xc2)) {
            // After the marker come two length bytes and one precision byte, then height before
            // width, high byte first. 20000 is written as 4E 20.
            b[i + 5] = uint8_t(height >> 8);
            b[i + 6] = uint8_t(height);
            b[i + 7] = uint8_t(width >> 8);
            b[i + 8] = uint8_t(width);
            return b;
        }
    }
    return b;
}

// The JPEG with a TEM marker, then what a reader that took a length after it would skip over
// (a comment holding a 1 by 1 frame), after its start-of-image marker.
Bytes WithTem(Bytes b)
{
    // Taking 00 04 as a length, a reader would skip to just past FF FE and then meet FF C0, a 1 by
    // 1 frame. For one that knows TEM stands alone, FF FE opens a comment whose length of 13 hides
    // that frame.
    const Bytes tem = {0xff, 0x01, 0x00, 0x04, 0xff, 0xfe, 0x00, 0x0d, 0xff, 0xc0, 0x00,
                       0x0b, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00};
    // The first two bytes are the start-of-image marker, which must stay in front.
    b.insert(b.begin() + 2, tem.begin(), tem.end());
    return b;
}

TEST_F(TextureLoading, BadJpegFilesFailCleanly)
{
    Bytes jpeg;
    {
        std::ifstream in(PELLMOOR_D3D_FIXTURES "/halves.jpg", std::ios::binary);
        jpeg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A fixture that could not be opened leaves the vector empty. The cuts below subtract up to 40
    // from the size, so they need a file of real length.
    ASSERT_GT(jpeg.size(), 100u);
    // In the TEM case the frame size is changed before the TEM bytes go in. The other way round,
    // WithFrameSize would find the 1 by 1 frame inside the comment first and change that one.
    ExpectEachFailsCleanly({
        {"JPEG cut short", Cut(jpeg, jpeg.size() - 40), "cut short"},
        {"JPEG scan data without its end", Cut(jpeg, jpeg.size() - 2), "no end-of-image marker"},
        {"JPEG header only", Cut(jpeg, 20), "cut short"},
        {"JPEG 20000 by 20000", WithFrameSize(jpeg, 20000, 20000), "20000x20000 is larger than 4096 texels on a side"},
        // A TEM marker carries no length: the frame after it is the one the library decodes.
        {"JPEG frame behind a TEM marker", WithTem(WithFrameSize(jpeg, 4097, 8)), "4097x8 is larger than 4096"},
    });
}

// Files of no known format, and paths that are no file.
TEST_F(TextureLoading, UnknownFilesAndPathsFailCleanly)
{
    // The 13 bytes of the unknown file are enough to get past the length check that stops the
    // empty one, so it fails on its format instead.
    ExpectEachFailsCleanly({
        {"empty file", {}, "too short"},
        {"unknown format", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "not a BMP, PNG, JPEG or DDS"},
    });
    IDirect3DTexture8* const sentinel = reinterpret_cast<IDirect3DTexture8*>(0x1234);
    // A missing file, a path that exists but is a folder, and an empty path. The sentinel must
    // survive all three.
    for (std::string path : {folder + "/missing.bmp", folder, std::string()}) {
        IDirect3DTexture8* texture = sentinel;
        EXPECT_TRUE(FAILED(Load(path, &texture))) << "path '" << path << "'";
        EXPECT_EQ(texture, sentinel);
    }
}

TEST_F(TextureLoading, SizesOtherThanTheFilesAreRefusedAndColourKeysClear)
{
    std::string path = Write("k.png", Png(2, 1, {0xFFFF00FF, 0xFF00FF00}));
    IDirect3DTexture8* texture = nullptr;
    // Load always passes 0 for the size, so this call is written out. The picture is 2 by 1, and a
    // request for 4 by 4 is refused rather than scaled.
    EXPECT_EQ(D3DXCreateTextureFromFileExA(device, path.c_str(), 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, nullptr, nullptr, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    ASSERT_EQ(Load(path, &texture, 0xFFFF00FF), D3D_OK);
    // The texel equal to the key, alpha included, becomes 0 in all four channels; its green
    // neighbour is untouched.
    ExpectTexels(Level(texture, 0), {0x00000000, 0xFF00FF00}, 0, "colour key");
    texture->Release();
}

// The test-only PNG output, read back through the loader.
TEST_F(TextureLoading, SavedBackBufferPngLoadsBack)
{
    ClearAndBegin(0xFF336699);
    device->EndScene();
    std::string path = folder + "/frame.png";
    ASSERT_TRUE(D3DTestSaveBackBufferPng(device, path.c_str()));
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(Load(path, &texture), D3D_OK);
    UINT w = 0;
    UINT h = 0;
    std::vector<DWORD> texels = Level(texture, 0, &w, &h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    ASSERT_FALSE(texels.empty());
    // The first and last texels are opposite corners of the frame, which was cleared to one opaque
    // colour.
    EXPECT_EQ(texels[0], 0xFF336699u);
    EXPECT_EQ(texels.back(), 0xFF336699u);
    texture->Release();
}

}  // namespace

namespace {

// A file that cannot be opened gives empty bytes rather than an error.
Bytes ReadFixture(const char* name)
{
    std::ifstream in(std::string(PELLMOOR_D3D_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 5-, 6- and 4-bit channels and 16-bit samples widen to the nearest 8-bit value: 3 of 31 is
// 25 (not 24), 4 of 31 is 33 (not 32), 15 of 63 is 61 (not 60); 129 of 65535 is 1, 128 is 0.
TEST_F(TextureLoading, ChannelsWidenToTheNearest)
{
    struct Case {
        const char* name;
        Bytes file;
        std::vector<DWORD> want;
    };
    Bytes bmp555;
    PutU16(bmp555, (4u << 10) | (3u << 5) | 31u);  // one 16-bit texel, the row padded to 4 bytes
    PutU16(bmp555, 0);
    // Width and height keep the header's defaults; the data below is a single texel and one texel
    // is expected back.
    DdsHeader r5g6b5;
    r5g6b5.bitCount = 16;
    r5g6b5.masks[0] = 0xf800;
    r5g6b5.masks[1] = 0x7e0;
    r5g6b5.masks[2] = 0x1f;
    r5g6b5.masks[3] = 0;
    Bytes texel565;
    // Red 3 of 31 is 25 (0x19), green 15 of 63 is 61 (0x3D) and blue 4 of 31 is 33 (0x21), which
    // gives 0xFF193D21.
    PutU16(texel565, (3u << 11) | (15u << 5) | 4u);
    const Bytes grey16 = {0, 0x00, 0x80, 0x00, 0x81, 0xff, 0xff};  // filter 0, then 128, 129, 65535
    const std::vector<Case> cases = {
        {"BMP X1R5G5B5", BmpWithData(1, 1, 16, 0, {}, bmp555), {0xFF2119FF}},
        {"DDS R5G6B5", Dds(r5g6b5, texel565), {0xFF193D21}},
        {"PNG 16-bit grey", PngRows(3, 1, 16, 0, grey16), {0xFF000000, 0xFF010101, 0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        IDirect3DTexture8* texture = nullptr;
        // Three formats share one name with a neutral extension, so the format has to come from
        // the bytes.
        ASSERT_EQ(Load(Write("widen.bin", c.file), &texture), D3D_OK) << c.name;
        ExpectTexels(Level(texture, 0), c.want, 0, c.name);
        texture->Release();
    }
}

// Run-length BMPs index their palette as uncompressed ones do: an index past it is refused.
TEST_F(TextureLoading, RunLengthBmpsStayInTheirPalette)
{
    const std::vector<uint32_t> two = {0x000000ff, 0x0000ff00};  // blue, green
    IDirect3DTexture8* texture = nullptr;
    // 02 01 is a run of two texels of index 1, green, and 00 01 ends the bitmap.
    ASSERT_EQ(Load(Write("rle8.bmp", BmpWithData(2, 1, 8, 1, two, {0x02, 0x01, 0x00, 0x01})), &texture), D3D_OK);
    ExpectTexels(Level(texture, 0), {0xFF00FF00, 0xFF00FF00}, 0, "RLE8 run");
    texture->Release();
    // In a four-bit run the two halves of the byte alternate: 04 10 is four texels with indices 1,
    // 0, 1, 0.
    ASSERT_EQ(Load(Write("rle4.bmp", BmpWithData(4, 1, 4, 2, two, {0x04, 0x10, 0x00, 0x01})), &texture), D3D_OK);
    ExpectTexels(Level(texture, 0), {0xFF00FF00, 0xFF0000FF, 0xFF00FF00, 0xFF0000FF}, 0, "RLE4 run");
    texture->Release();
    // The palette has two entries, so index 2 is already past it. In the absolute case 00 03
    // announces three literal indices, 00 01 05, followed by a padding byte to an even count. 0x12
    // hides its bad index in the low half of the byte.
    ExpectEachFailsCleanly({
        {"RLE8 run past the palette", BmpWithData(2, 1, 8, 1, two, {0x02, 0x05, 0x00, 0x01}), "beyond its palette"},
        {"RLE8 absolute texel past the palette",
         BmpWithData(3, 1, 8, 1, two, {0x00, 0x03, 0x00, 0x01, 0x05, 0x00, 0x00, 0x01}), "beyond its palette"},
        {"RLE4 run past the palette", BmpWithData(4, 1, 4, 2, two, {0x04, 0x12, 0x00, 0x01}), "beyond its palette"},
    });
}

// A picture that cannot be loaded says so on standard error, once, naming the file and the fault.
TEST_F(TextureLoading, RefusalsNameTheFileAndTheFault)
{
    Bytes png = Png(3, 3, std::vector<uint32_t>(9, 0xFF123456));
    // Offsets 16 and 20 are the IHDR width and height, high byte first; 0x4E20 is 20000.
    png = Patched(png, 16, {0x00, 0x00, 0x4e, 0x20});  // 20000 wide
    png = Patched(png, 20, {0x00, 0x00, 0x4e, 0x20});
    const std::string path = Write("sky.png", png);
    IDirect3DTexture8* texture = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(path, &texture), D3DXERR_INVALIDDATA);
    // Comparing the whole captured text, line end included, also proves that the message was
    // written once and nothing else with it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": 20000x20000 is larger than 4096 texels on a side\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(FAILED(Load(folder + "/missing.png", &texture)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), folder + "/missing.png: no such file\n");
    EXPECT_EQ(texture, nullptr);
}

// The same picture by its name or from its bytes in memory: the same texture, level by level,
// and the same headers. A refused picture held in memory is named by the file its bytes were
// read from when the platform read them, else as a picture in memory.
TEST_F(TextureLoading, PicturesInMemoryLoadAsTheirFilesDo)
{
    const std::string path = Write(
        "odd.png", Png(5, 3,
                       {0xFFFF0000, 0x80FFFFFF, 0x00000000, 0x20102030, 0xFF0000FF, 0xFF00FF00, 0xFF112233, 0x44556677,
                        0x8899AABB, 0xCCDDEEFF, 0xFF000000, 0xFFFFFFFF, 0x7F7F7F7F, 0x01020304, 0xF0E0D0C0}));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    IDirect3DTexture8* byName = nullptr;
    IDirect3DTexture8* inMemory = nullptr;
    ASSERT_EQ(Load(path, &byName), D3D_OK);
    D3DXIMAGE_INFO info = {};
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                                  D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, &info,
                                                  nullptr, &inMemory),
              D3D_OK);
    // The counts must agree before the loop asks both textures for the same levels, here 5x3, 2x1
    // and 1x1.
    ASSERT_EQ(inMemory->GetLevelCount(), byName->GetLevelCount());
    for (UINT level = 0; level < byName->GetLevelCount(); ++level) {
        EXPECT_EQ(Level(inMemory, level), Level(byName, level)) << "level " << level;
    }
    EXPECT_EQ(info.Width, 5u);
    EXPECT_EQ(info.Height, 3u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    D3DXIMAGE_INFO headers = {};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(bytes.data(), UINT(bytes.size()), &headers), D3D_OK);
    EXPECT_EQ(headers.Width, 5u);
    EXPECT_EQ(headers.Height, 3u);
    byName->Release();
    inMemory->Release();

    // The inner patch sets the width and the outer one the height, both to 20000.
    const Bytes huge = Patched(Patched(bytes, 16, {0x00, 0x00, 0x4e, 0x20}), 20, {0x00, 0x00, 0x4e, 0x20});
    IDirect3DTexture8* texture = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, huge.data(), UINT(huge.size()), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                                  D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, nullptr,
                                                  nullptr, &texture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(huge.data(), UINT(huge.size()), &headers), D3DXERR_INVALIDDATA);
    // Two lines are expected, one from the texture call and one from the header call, since both
    // refuse the picture.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "picture in memory: 20000x20000 is larger than 4096 texels on a side\n"
              "picture in memory: 20000x20000 is larger than 4096 texels on a side\n");
    EXPECT_EQ(texture, nullptr);

    // Read through the platform, the bytes are the file's.
    const std::string hugePath = Write("huge.png", huge);
    HANDLE file =
        CreateFileA(hugePath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // This buffer ends up with the same contents as `huge`, which was reported as a picture in
    // memory. The file name therefore has to follow from where the bytes were read to, not from
    // what they are.
    Bytes read(huge.size());
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file, read.data(), DWORD(read.size()), &got, NULL));
    // The handle is closed before the picture is examined, so the name must outlive it.
    CloseHandle(file);
    testing::internal::CaptureStderr();
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(read.data(), got, &headers), D3DXERR_INVALIDDATA);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              hugePath + ": 20000x20000 is larger than 4096 texels on a side\n");
}

// The device takes textures up to 4096 on a side, and says so.
TEST_F(TextureLoading, DeviceReportsItsLargestTexture)
{
    D3DCAPS8 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, 4096u);
    EXPECT_EQ(caps.MaxTextureHeight, 4096u);
    IDirect3DTexture8* texture = nullptr;
    // One texel past the reported limit on one side is enough to be refused.
    EXPECT_EQ(device->CreateTexture(4097, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
}

// With allocations above a size failing, each load that needs more is refused with
// E_OUTOFMEMORY, whichever allocation it is (the file, libpng's own state, the decoded
// texels, the texture's levels, a vertex buffer), leaves the out texture alone and leaks nothing.
TEST_F(TextureLoading, AllocationFailuresAreRefusedCleanly)
{
    DdsHeader dxt1;
    dxt1.width = 32;
    dxt1.height = 32;
    dxt1.fourCC = 0x31545844;  // "DXT1"
    struct Case {
        const char* name;
        Bytes file;
        size_t limit;  // bytes
    };
    // 32 by 32 BMP texels need 4096 bytes against a limit of 3500, though the file itself fits.
    // The PNG's 1024 bytes of texels would fit under 2048, so what fails there is the reader's
    // state. The JPEG's 1024 exceed 800. The DDS file is 640 bytes, but it decodes to 4096 against
    // 1024.
    const std::vector<Case> cases = {
        {"the file itself", Bmp24(32, 32, std::vector<uint32_t>(32 * 32, 0xFF102030)), 1024},
        {"BMP texels", Bmp24(32, 32, std::vector<uint32_t>(32 * 32, 0xFF102030)), 3500},
        {"PNG reader state", Png(16, 16, std::vector<uint32_t>(16 * 16, 0xFF102030)), 2048},
        {"JPEG texels", ReadFixture("halves.jpg"), 800},
        {"DDS texels", Dds(dxt1, Bytes(32 * 32 / 2, 0)), 1024},
    };
    IDirect3DTexture8* const sentinel = reinterpret_cast<IDirect3DTexture8*>(0x1234);
    for (const Case& c : cases) {
        const std::string path = Write("tight.bin", c.file);
        // Covers the two cases with larger limits, whose files must be readable so that a later
        // allocation is the one to fail. The first case is left out because its file is meant not
        // to fit.
        if (c.limit > 1024) {
            ASSERT_LE(c.file.size(), c.limit) << c.name << ": the file must be read";
        }
        // Set only after the file is written, and lifted with 0 before the second load.
        D3DTestFailAllocationsAbove(c.limit);
        IDirect3DTexture8* texture = sentinel;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Load(path, &texture), E_OUTOFMEMORY) << c.name;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("memory"), std::string::npos) << c.name;
        EXPECT_EQ(texture, sentinel) << c.name;
        EXPECT_EQ(D3DTestLiveCount(D3DTestTexture), 0) << c.name;
        D3DTestFailAllocationsAbove(0);
        texture = nullptr;
        // The same file must load once the limit is gone, which shows that the limit alone caused
        // the refusal.
        ASSERT_EQ(Load(path, &texture), D3D_OK) << c.name << ", with no limit";
        texture->Release();
    }
    // The device's own calls under the same limit, with no file involved: level 0 of the texture
    // needs 32 x 32 x 4 = 4096 bytes, and the vertex buffer asks for 4096.
    D3DTestFailAllocationsAbove(1024);
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(32, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), E_OUTOFMEMORY);
    EXPECT_EQ(texture, nullptr);
    IDirect3DVertexBuffer8* buffer = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(4096, 0, 0x142, D3DPOOL_MANAGED, &buffer), E_OUTOFMEMORY);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(D3DTestLiveCount(D3DTestTexture), 0);
    EXPECT_EQ(D3DTestLiveCount(D3DTestVertexBuffer), 0);
    // Lifted before the test ends so that TearDown runs without the limit.
    D3DTestFailAllocationsAbove(0);
}

}  // namespace
