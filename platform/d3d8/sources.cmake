# Direct3D 8 service sources (paths relative to platform/).
set(PELLMOOR_D3D8
  d3d8/direct3d.cpp
  d3d8/device.cpp
  d3d8/backbuffer.cpp
  d3d8/draw.cpp
  d3d8/bindings.cpp
  d3d8/states.cpp
  d3d8/shaders.cpp
  d3d8/texture.cpp
  d3d8/vertexbuffer.cpp
  d3d8/test_controls.cpp)
