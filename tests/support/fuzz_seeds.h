// fuzz_seeds.h: the files the tests write, kept as seeds for the fuzz targets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// With PELLMOOR_SEED_DIR set, keeps a copy of a file a test writes in that folder, as a seed of
// the fuzz target that reads files like it (by the extension of `path`: .bd1 block, .pd1
// placement, .bmp bmp, .png png, .jpg or .jpeg jpeg, .dds dds), named by a hash of its bytes. Any other
// file, or no PELLMOOR_SEED_DIR, keeps nothing. test.sh gathers the seed corpora so.
void KeepAsFuzzSeed(const std::string& path, const std::vector<uint8_t>& bytes);
