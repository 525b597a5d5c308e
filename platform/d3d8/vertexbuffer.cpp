// vertexbuffer.cpp: vertex buffers: their bytes in memory, locking, and the OpenGL buffer
// each unlock updates.
#include "d3d8/d3d8_private.h"

#include <new>

namespace {

// Bytes a buffer may hold: far above any stage's needs, and a bound on what a bad length asks.
constexpr UINT kMaxBufferLength = 64u << 20;

// Finds the buffer through its device's list, so it must run before the device pointer is cleared.
void Unlink(D3D8VertexBuffer* buffer)
{
    D3D8Device* device = buffer->device;
    for (D3D8VertexBuffer** link = &device->bufferList; *link != nullptr; link = &(*link)->nextOnDevice) {
        if (*link == buffer) {
            *link = buffer->nextOnDevice;
            break;
        }
    }
    buffer->nextOnDevice = nullptr;
}

}  // namespace

// An fvf of 0 states no vertex layout and skips the layout checks. Any other must be one
// StatesVertexLayout accepts, and the length must have room for at least one vertex. On success
// the caller holds the one reference.
HRESULT VertexBufferCreate(D3D8Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                           D3D8VertexBuffer** out)
{
    D3D8VertexLayout layout;
    if (length == 0 || length > kMaxBufferLength || pool > D3DPOOL_SCRATCH ||
        (fvf != 0 && (!StatesVertexLayout(fvf, &layout) || length < layout.size))) {
        return D3DERR_INVALIDCALL;
    }
    D3D8VertexBuffer* buffer = new (std::nothrow) D3D8VertexBuffer();
    if (buffer == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (!ResizeOrFail(&buffer->bytes, length)) {
        delete buffer;
        return E_OUTOFMEMORY;
    }
    buffer->refs = 1;
    buffer->device = device;
    buffer->length = length;
    buffer->usage = usage;
    buffer->fvf = fvf;
    buffer->pool = pool;
    DeviceMakeCurrent(device);
    glCreateBuffers(1, &buffer->glBuffer);
    // Sets the OpenGL buffer's full size once; Unlock then replaces the contents without
    // allocating again.
    glNamedBufferData(buffer->glBuffer, GLsizeiptr(length), buffer->bytes.data(), GL_STATIC_DRAW);
    buffer->nextOnDevice = device->bufferList;
    device->bufferList = buffer;
    TestCountLive(D3DTestVertexBuffer, 1);
    *out = buffer;
    return D3D_OK;
}

// Leaves the bytes and references intact, so the game can still hold, lock and release the buffer
// after its device is gone. A repeated call returns at once.
void VertexBufferOrphan(D3D8VertexBuffer* buffer)
{
    if (buffer->device == nullptr) {
        return;
    }
    DeviceMakeCurrent(buffer->device);
    glDeleteBuffers(1, &buffer->glBuffer);
    buffer->glBuffer = 0;
    Unlink(buffer);
    buffer->device = nullptr;
}

ULONG WINAPI D3D8VertexBuffer::AddRef()
{
    return ++refs;
}

ULONG WINAPI D3D8VertexBuffer::Release()
{
    // Taken before the delete, after which refs can no longer be read.
    ULONG left = --refs;
    if (left == 0) {
        VertexBufferOrphan(this);
        TestCountLive(D3DTestVertexBuffer, -1);
        delete this;
    }
    return left;
}

// Adds a reference to the device for the caller to release; an orphaned buffer has none to give.
HRESULT WINAPI D3D8VertexBuffer::GetDevice(IDirect3DDevice8** ppDevice)
{
    if (ppDevice == nullptr || device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    device->AddRef();
    *ppDevice = device;
    return D3D_OK;
}

D3DRESOURCETYPE WINAPI D3D8VertexBuffer::GetType()
{
    return D3DRTYPE_VERTEXBUFFER;
}

// The whole buffer is uploaded at Unlock; the game locks it once, whole, per stage load.
HRESULT WINAPI D3D8VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags)
{
    (void)Flags;
    // The end is added in 64 bits: offset 16 with size 0xfffffff8 would wrap to 8 in 32 bits and
    // pass. A size of 0 skips that check, and the pointer is then given for any offset up to
    // length. A second lock before Unlock is refused.
    if (ppbData == nullptr || locked || OffsetToLock > length ||
        (SizeToLock != 0 && uint64_t(OffsetToLock) + SizeToLock > length)) {
        return D3DERR_INVALIDCALL;
    }
    locked = true;
    *ppbData = bytes.data() + OffsetToLock;
    return D3D_OK;
}

HRESULT WINAPI D3D8VertexBuffer::Unlock()
{
    if (!locked) {
        return D3DERR_INVALIDCALL;
    }
    locked = false;
    // The bytes may have changed under the lock, so what was known about their alpha no longer
    // holds.
    alphaKnown = false;
    // Without a device the unlock still succeeds, and the new bytes stay in memory only.
    if (device != nullptr && glBuffer != 0) {
        DeviceMakeCurrent(device);
        glNamedBufferSubData(glBuffer, 0, GLsizeiptr(length), bytes.data());
    }
    return D3D_OK;
}

HRESULT WINAPI D3D8VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc)
{
    if (pDesc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    pDesc->Format = D3DFMT_VERTEXDATA;
    pDesc->Type = D3DRTYPE_VERTEXBUFFER;
    pDesc->Usage = usage;
    pDesc->Pool = pool;
    pDesc->Size = length;
    pDesc->FVF = fvf;
    return D3D_OK;
}
