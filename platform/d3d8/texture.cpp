// texture.cpp: textures: their levels in memory (the managed copy), locking, and the OpenGL
// texture each unlock updates.
#include "d3d8/d3d8_private.h"

#include <cstring>
#include <new>

namespace {

// One Direct3D format in OpenGL's terms: internalFormat is how the texture is stored, format and
// type say how the bytes in memory are laid out. Memory keeps the Direct3D layout, so no texel is
// converted before it is sent.
struct TexelFormat {
    UINT bytes;
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    uint32_t alphaMask;  // the alpha bits of a texel (0: the format has none and reads opaque)
};

// Also decides which formats textures may have: TextureCreate refuses those that return false.
// That is why Upload and TexturePitch can ignore the result. On false, out is not written.
bool FormatOf(D3DFORMAT format, TexelFormat* out)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        *out = {4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 0xff000000u};
        return true;
    case D3DFMT_X8R8G8B8:  // the unused byte reads as opaque
        *out = {4, GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 0};
        return true;
    case D3DFMT_R5G6B5:
        *out = {2, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
        return true;
    case D3DFMT_X1R5G5B5:
        *out = {2, GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 0};
        return true;
    case D3DFMT_A1R5G5B5:
        *out = {2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 0x8000u};
        return true;
    case D3DFMT_A4R4G4B4:
        *out = {2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 0xf000u};
        return true;
    case D3DFMT_X4R4G4B4:
        *out = {2, GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 0};
        return true;
    default:
        return false;
    }
}

// No side falls below 1, so the shorter side stays there while the longer goes on halving: level 7
// of a 256 by 64 texture is 2 by 1.
UINT LevelSize(UINT size, UINT level)
{
    UINT n = size >> level;
    return n > 0 ? n : 1;
}

// Whether every texel of the level's memory copy has all its alpha bits set.
bool LevelIsOpaque(const D3D8Texture* texture, UINT level, const TexelFormat& f)
{
    if (f.alphaMask == 0) {
        return true;
    }
    const ZeroedBytes& texels = texture->levels[level];
    // Starts from the alpha mask and keeps only bits set in every texel. One A4R4G4B4 texel of
    // 0x7fff leaves 0x7000 of 0xf000, and the level is not opaque.
    uint32_t all = f.alphaMask;
    if (f.bytes == 4) {
        for (size_t i = 0; i + 4 <= texels.size(); i += 4) {
            uint32_t texel;
            // Copying the bytes out reads a texel without assuming that the byte array is aligned
            // or typed for it.
            std::memcpy(&texel, texels.data() + i, 4);
            all &= texel;
        }
    } else {
        for (size_t i = 0; i + 2 <= texels.size(); i += 2) {
            uint16_t texel;
            std::memcpy(&texel, texels.data() + i, 2);
            all &= texel;
        }
    }
    return all == f.alphaMask;
}

// Sends one level to OpenGL. The OpenGL texture is made at the first level sent, so that its
// storage (which the driver clears) is not held beside a picture still being copied in.
// Notes whether the level is opaque.
void Upload(D3D8Texture* texture, UINT level)
{
    // A texture cut off from its device can still be locked and unlocked; only its memory copy
    // changes then.
    if (texture->device == nullptr) {
        return;
    }
    TexelFormat f = {0, 0, 0, 0, 0};
    FormatOf(texture->format, &f);
    if (LevelIsOpaque(texture, level, f)) {
        texture->opaqueLevels |= 1u << level;
    } else {
        texture->opaqueLevels &= ~(1u << level);
    }
    DeviceMakeCurrent(texture->device);
    if (texture->glTexture == 0) {
        glCreateTextures(GL_TEXTURE_2D, 1, &texture->glTexture);
        // Storage for the whole chain is fixed here in size and format, so later uploads only
        // replace contents, in whatever order the levels arrive.
        glTextureStorage2D(texture->glTexture, GLsizei(texture->levelCount), f.internalFormat, GLsizei(texture->width),
                           GLsizei(texture->height));
        glTextureParameteri(texture->glTexture, GL_TEXTURE_MAX_LEVEL, GLint(texture->levelCount - 1));
    }
    glTextureSubImage2D(texture->glTexture, GLint(level), 0, 0, GLsizei(LevelSize(texture->width, level)),
                        GLsizei(LevelSize(texture->height, level)), f.format, f.type, texture->levels[level].data());
}

// Walks the pointers that lead to each texture rather than the textures, so the head of the list
// and a later entry are removed alike. The texture's device must still be set.
void Unlink(D3D8Texture* texture)
{
    D3D8Device* device = texture->device;
    for (D3D8Texture** link = &device->textureList; *link != nullptr; link = &(*link)->nextOnDevice) {
        if (*link == texture) {
            *link = texture->nextOnDevice;
            break;
        }
    }
    texture->nextOnDevice = nullptr;
}

}  // namespace

// Upload keeps the bits, so the answer describes the levels as last sent, not edits under a lock.
bool TextureIsOpaque(const D3D8Texture* texture)
{
    // Three levels give the mask 7. A shift by 32 would be undefined for a 32-bit value, hence the
    // separate case.
    UINT all = texture->levelCount >= 32 ? ~0u : (1u << texture->levelCount) - 1;
    return (texture->opaqueLevels & all) == all;
}

// Rows have no padding: a level 5 texels wide in a 16-bit format has a pitch of 10. LockRect
// reports this same value, and TextureCreate sizes the memory with it.
UINT TexturePitch(const D3D8Texture* texture, UINT level)
{
    TexelFormat f = {0, 0, 0, 0, 0};
    FormatOf(texture->format, &f);
    return LevelSize(texture->width, level) * f.bytes;
}

// Zero levels, or more than the size allows, give the full chain down to 1 by 1. On success the
// caller holds the one reference; on failure out is not written.
HRESULT TextureCreate(D3D8Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                      D3DPOOL pool, D3D8Texture** out)
{
    TexelFormat f = {0, 0, 0, 0, 0};
    if (width == 0 || height == 0 || width > kD3DMaxTextureSide || height > kD3DMaxTextureSide ||
        !FormatOf(format, &f) || (usage & ~DWORD(D3DUSAGE_DYNAMIC)) != 0 || pool > D3DPOOL_SCRATCH) {
        return D3DERR_INVALIDCALL;
    }
    // Counts the halvings of the longer side: 256 by 64 takes eight to reach 1, so the full chain
    // has nine levels.
    UINT fullChain = 1;
    for (UINT larger = width > height ? width : height; larger > 1; larger >>= 1) {
        ++fullChain;
    }
    if (levels == 0 || levels > fullChain) {
        levels = fullChain;
    }
    D3D8Texture* texture = new (std::nothrow) D3D8Texture();
    if (texture == nullptr) {
        return E_OUTOFMEMORY;
    }
    texture->refs = 1;
    texture->device = device;
    texture->format = format;
    texture->pool = pool;
    texture->usage = usage;
    texture->width = width;
    texture->height = height;
    texture->levelCount = levels;
    // The levels' memory is had in full before OpenGL hears of the texture.
    bool allocated = ResizeOrFail(&texture->levels, levels);
    for (UINT level = 0; allocated && level < levels; ++level) {
        allocated =
            ResizeOrFail(&texture->levels[level], size_t(TexturePitch(texture, level)) * LevelSize(height, level));
    }
    if (!allocated) {
        // A plain delete is enough: the texture is not yet in the device's list, not counted as
        // live and has no OpenGL name.
        delete texture;
        return E_OUTOFMEMORY;
    }
    // OpenGL hears of the texture at its first unlock, or when it is drawn with before that
    // (its zeros then): a texture filled at once (a loaded picture) is sent once.
    texture->pendingLevels = (1u << levels) - 1;
    // The list holds no reference, so a texture must take itself out before it is deleted, which
    // TextureOrphan does.
    texture->nextOnDevice = device->textureList;
    device->textureList = texture;
    TestCountLive(D3DTestTexture, 1);
    *out = texture;
    return D3D_OK;
}

// Sends the levels that have not been unlocked yet, and stops as soon as no bit is left. Each
// level goes at most once from here; later changes are sent by UnlockRect.
void TextureUploadPending(D3D8Texture* texture)
{
    for (UINT level = 0; texture->pendingLevels != 0 && level < texture->levelCount; ++level) {
        if ((texture->pendingLevels & (1u << level)) != 0) {
            texture->pendingLevels &= ~(1u << level);
            Upload(texture, level);
        }
    }
}

// Cuts the texture off from its device while its references and memory live on. The device pointer
// is cleared last, since deleting the OpenGL texture and unlinking both need it. A second call
// does nothing, so Release can call it whether or not the device went first.
void TextureOrphan(D3D8Texture* texture)
{
    if (texture->device == nullptr) {
        return;
    }
    if (texture->glTexture != 0) {
        DeviceMakeCurrent(texture->device);
        glDeleteTextures(1, &texture->glTexture);
        texture->glTexture = 0;
    }
    Unlink(texture);
    texture->device = nullptr;
}

ULONG WINAPI D3D8Texture::AddRef()
{
    return ++refs;
}

ULONG WINAPI D3D8Texture::Release()
{
    // The count is kept in a local because refs is gone once the object is deleted.
    ULONG left = --refs;
    if (left == 0) {
        TextureOrphan(this);
        TestCountLive(D3DTestTexture, -1);
        delete this;
    }
    return left;
}

// The device returned carries a new reference that the caller must release. This fails once the
// texture has been orphaned.
HRESULT WINAPI D3D8Texture::GetDevice(IDirect3DDevice8** ppDevice)
{
    if (ppDevice == nullptr || device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    device->AddRef();
    *ppDevice = device;
    return D3D_OK;
}

D3DRESOURCETYPE WINAPI D3D8Texture::GetType()
{
    return D3DRTYPE_TEXTURE;
}

DWORD WINAPI D3D8Texture::GetLevelCount()
{
    return levelCount;
}

HRESULT WINAPI D3D8Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    if (Level >= levelCount || pDesc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    pDesc->Format = format;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = usage;
    pDesc->Pool = pool;
    pDesc->Size = UINT(levels[Level].size());
    pDesc->MultiSampleType = D3DMULTISAMPLE_NONE;
    pDesc->Width = LevelSize(width, Level);
    pDesc->Height = LevelSize(height, Level);
    return D3D_OK;
}

// Hands out a pointer straight into the memory copy, so writes land there at once but reach OpenGL
// only at UnlockRect. Different levels may be locked together; the same level may not be locked
// twice. Flags change nothing.
HRESULT WINAPI D3D8Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    (void)Flags;
    if (Level >= levelCount || pLockedRect == nullptr || (lockedLevels & (1u << Level)) != 0) {
        return D3DERR_INVALIDCALL;
    }
    UINT pitch = TexturePitch(this, Level);
    size_t offset = 0;
    if (pRect != nullptr) {
        LONG w = LONG(LevelSize(width, Level));
        LONG h = LONG(LevelSize(height, Level));
        // Right and bottom are exclusive, so they may equal the level's size, and an empty
        // rectangle is refused.
        if (pRect->left < 0 || pRect->top < 0 || pRect->right > w || pRect->bottom > h || pRect->left >= pRect->right ||
            pRect->top >= pRect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        // Pitch divided by width is the bytes per texel. In a 64-wide A8R8G8B8 level, left 3 and
        // top 2 give 2 * 256 + 3 * 4 = 524.
        offset = size_t(pRect->top) * pitch + size_t(pRect->left) * (pitch / LevelSize(width, Level));
    }
    lockedLevels |= 1u << Level;
    pLockedRect->Pitch = INT(pitch);
    pLockedRect->pBits = levels[Level].data() + offset;
    return D3D_OK;
}

HRESULT WINAPI D3D8Texture::UnlockRect(UINT Level)
{
    if (Level >= levelCount || (lockedLevels & (1u << Level)) == 0) {
        return D3DERR_INVALIDCALL;
    }
    lockedLevels &= ~(1u << Level);
    // This unlock sends the level itself; a bit left set would make TextureUploadPending send it
    // again.
    pendingLevels &= ~(1u << Level);
    // The locked rectangle is not remembered, so the whole level is sent even after a partial
    // lock.
    Upload(this, Level);
    return D3D_OK;
}
