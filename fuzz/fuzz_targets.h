// fuzz_targets.h: what each fuzz target runs on one input. The libFuzzer entries (entry.cpp)
// and the replay of the committed regression inputs in the test suite both call these.
//
// The stage targets work in the current folder: they write the input as a stage file into
// ./data/map/ (which must exist) and load it the way the game does. A broken invariant (a
// number that is not finite where the game holds one, a result out of its range) aborts.
#pragma once

#include <cstddef>
#include <cstdint>

// The input as stage 1's block file beside a fixed placement file: the stage load, the
// collision geometry, the world mesh's vertices and grey levels, queries and a few frames.
int FuzzBlockFile(const uint8_t* data, size_t size);

// The input as stage 1's placement file beside a fixed block file: the stage load, the
// spawns, a few frames of play.
int FuzzPlacementFile(const uint8_t* data, size_t size);

// The input as a texture file through the texture loader's decoder and its mip chain, with no
// device; the BMP, PNG, JPEG and DDS targets run it on their own seeds.
int FuzzTextureFile(const uint8_t* data, size_t size);
