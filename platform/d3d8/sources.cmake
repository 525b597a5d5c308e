# Direct3D 8 service sources (paths relative to platform/).
set(PELLMOOR_D3D8)
