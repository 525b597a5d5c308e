// bindings.cpp: what the application sets on the device between draws: transforms, render
// and stage states, textures, the vertex format and the stream.
#include "d3d8/d3d8_private.h"

// Keeps the application's settings in the device's own fields and records in the dirty bits which
// groups a later draw must work out again; no method here calls OpenGL itself. Setters check their
// arguments before storing, so a refused call leaves the old setting and the dirty bits as they
// were. The getters read the same fields back. Bound textures and the stream buffer each carry one
// reference owned by the device, which is exchanged when the binding changes.
HRESULT WINAPI D3D8Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix)
{
    if (pMatrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    switch (State) {
    case D3DTS_VIEW:
        view = *pMatrix;
        break;
    case D3DTS_PROJECTION:
        projection = *pMatrix;
        break;
    default:
        if (State == D3DTS_WORLD) {
            world = *pMatrix;
            break;
        }
        // Texture transforms and further world matrices exist but are not drawn with.
        if ((State >= D3DTS_TEXTURE0 && State <= D3DTS_TEXTURE7) || (State > D3DTS_WORLD && State < 512)) {
            // Accepted but not stored, so GetTransform refuses these same states. The range ends
            // at 511; 512 is refused.
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    }
    // Set even when the matrix equals the old one, as nothing is compared here.
    dirty |= DirtyTransform;
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    if (pMatrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    switch (State) {
    case D3DTS_VIEW:
        *pMatrix = view;
        return D3D_OK;
    case D3DTS_PROJECTION:
        *pMatrix = projection;
        return D3D_OK;
    default:
        if (State == D3DTS_WORLD) {
            *pMatrix = world;
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    }
}

HRESULT WINAPI D3D8Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    // The cast to an unsigned type turns a negative number into a huge one, so this one test keeps
    // the index within 0 to 255.
    if (DWORD(State) >= DWORD(kD3DRenderStateCount)) {
        return D3DERR_INVALIDCALL;
    }
    HRESULT result = StatesCheckRenderState(State, Value);
    if (FAILED(result)) {
        return result;
    }
    // Setting a value again costs nothing: the dirty bits stay as they are.
    if (renderStates[State] != Value) {
        renderStates[State] = Value;
        dirty |= StatesDirtyForRenderState(State);
    }
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    if (DWORD(State) >= DWORD(kD3DRenderStateCount) || pValue == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *pValue = renderStates[State];
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture)
{
    if (Stage >= DWORD(kD3DStageCount) || ppTexture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppTexture = textures[Stage];
    if (textures[Stage] != nullptr) {
        // The caller gets a reference of its own and must release it; an empty stage gives null
        // and D3D_OK.
        textures[Stage]->AddRef();
    }
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture)
{
    if (Stage >= DWORD(kD3DStageCount)) {
        return D3DERR_INVALIDCALL;
    }
    // The stand-in's only texture kind.
    D3D8Texture* texture = static_cast<D3D8Texture*>(pTexture);
    // Also refuses a texture whose device has gone, since its device pointer is then null.
    if (texture != nullptr && texture->device != this) {
        return D3DERR_INVALIDCALL;
    }
    if (texture == textures[Stage]) {
        return D3D_OK;
    }
    if (texture != nullptr) {
        texture->AddRef();
    }
    D3D8Texture* old = textures[Stage];
    // The slot is replaced before the old texture is released, because that Release may destroy it
    // and the slot must not point to a dead object.
    textures[Stage] = texture;
    if (old != nullptr) {
        old->Release();
    }
    // DirtyTexture covers stage 0 alone; textures on stages 1 to 7 are held but mark nothing.
    if (Stage == 0) {
        dirty |= DirtyTexture;
    }
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    if (Stage >= DWORD(kD3DStageCount) || DWORD(Type) >= DWORD(kD3DStageStateCount) || pValue == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *pValue = stageStates[Stage][Type];
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    if (Stage >= DWORD(kD3DStageCount) || DWORD(Type) >= DWORD(kD3DStageStateCount)) {
        return D3DERR_INVALIDCALL;
    }
    // Runs after the range checks and before the store, so the table only takes values the check
    // lets through.
    HRESULT result = StatesCheckStageState(Stage, Type, Value);
    if (FAILED(result)) {
        return result;
    }
    if (stageStates[Stage][Type] != Value) {
        stageStates[Stage][Type] = Value;
        dirty |= StatesDirtyForStageState(Stage, Type);
    }
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::SetVertexShader(DWORD Handle)
{
    if (Handle == fvf) {
        return D3D_OK;
    }
    // Decoded into a local, so an unsupported format leaves both layout and fvf untouched.
    D3D8VertexLayout next;
    if (!StatesVertexLayout(Handle, &next)) {
        return D3DERR_INVALIDCALL;
    }
    // An fvf of 0 means no format has been set yet. After that, only a switch between
    // pre-transformed and untransformed vertices marks the program; a format that merely moves the
    // offsets does not.
    if (fvf == 0 || next.pretransformed != layout.pretransformed) {
        dirty |= DirtyProgram;
    }
    layout = next;
    fvf = Handle;
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::GetVertexShader(DWORD* pHandle)
{
    if (pHandle == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *pHandle = fvf;
    return D3D_OK;
}

HRESULT WINAPI D3D8Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride)
{
    if (StreamNumber != 0) {
        return D3DERR_INVALIDCALL;
    }
    D3D8VertexBuffer* buffer = static_cast<D3D8VertexBuffer*>(pStreamData);
    if (buffer != nullptr && buffer->device != this) {
        return D3DERR_INVALIDCALL;
    }
    // Binding the same buffer again leaves its reference count alone, yet the stride below is
    // still updated.
    if (buffer != stream) {
        if (buffer != nullptr) {
            buffer->AddRef();
        }
        D3D8VertexBuffer* old = stream;
        stream = buffer;
        if (old != nullptr) {
            old->Release();
        }
    }
    // Unbinding with null forces the stride to 0, whatever the caller passed.
    streamStride = buffer != nullptr ? Stride : 0;
    return D3D_OK;
}
