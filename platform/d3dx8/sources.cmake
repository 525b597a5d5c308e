# D3DX 8 service sources (paths relative to platform/).
set(PELLMOOR_D3DX8
  d3dx8/math.cpp
  d3dx8/image_decode.cpp
  d3dx8/dds.cpp
  d3dx8/texture_loader.cpp
  d3dx8/font.cpp)
