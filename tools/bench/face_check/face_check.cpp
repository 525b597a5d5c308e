// face_check.cpp: pellmoor-face-check: proves, on this machine's C library, that the collision
// queries' threshold test equals the arc-cosine test it replaces, float(acos(d)) > 1.570796f,
// over every float d in [-1, 1] and over every double d within 2^28 steps of the threshold.
// Beyond that window the arc cosine lies more than 60 of its own rounding steps from the value
// where the float rounding turns, so an arc cosine accurate to one step decides it the same way.
// Prints what it checked; exit status 0 when every value agrees, 1 otherwise.
#include "simulation/simulation.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

bool Literal(double dot)
{
    return float(std::acos(dot)) > kFaceAngleLimit;
}

bool Threshold(double dot, double limit)
{
    return dot >= -1.0 && dot < limit;
}

std::atomic<uint64_t> mismatches{0};

// Float bit patterns [first, last) and their negatives.
void CheckFloats(uint32_t first, uint32_t last, double limit)
{
    uint64_t bad = 0;
    for (uint32_t bits = first; bits < last; bits++) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (Threshold(f, limit) != Literal(f)) {
            if (bad++ < 5) {
                std::printf("mismatch at float %.9g\n", double(f));
            }
        }
        if (Threshold(-f, limit) != Literal(-f)) {
            if (bad++ < 5) {
                std::printf("mismatch at float %.9g\n", double(-f));
            }
        }
    }
    mismatches += bad;
}

// The doubles whose bit patterns lie in [first, last) (all positive).
void CheckDoubles(uint64_t first, uint64_t last, double limit)
{
    uint64_t bad = 0;
    for (uint64_t bits = first; bits < last; bits++) {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (Threshold(d, limit) != Literal(d)) {
            if (bad++ < 5) {
                std::printf("mismatch at double %.17g\n", d);
            }
        }
    }
    mismatches += bad;
}

template <typename Work>
void Split(uint64_t first, uint64_t last, unsigned threads, Work work)
{
    std::vector<std::thread> team;
    const uint64_t share = (last - first + threads - 1) / threads;
    for (unsigned t = 0; t < threads; t++) {
        const uint64_t from = first + share * t;
        const uint64_t to = std::min(last, from + share);
        if (from < to) {
            team.emplace_back(work, from, to);
        }
    }
    for (std::thread& thread : team) {
        thread.join();
    }
}

}  // namespace

int main()
{
    const double limit = FaceDotLimit();
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::printf(
        "threshold %.17g (bits %016" PRIx64 "), %u threads\n", limit,
        [&] {
            uint64_t b;
            std::memcpy(&b, &limit, sizeof b);
            return b;
        }(),
        threads);

    const uint32_t lastFloat = 0x3F800000u + 1;  // 1.0f and every float below it, from +0
    Split(0, lastFloat, threads, [limit](uint64_t a, uint64_t b) { CheckFloats(uint32_t(a), uint32_t(b), limit); });
    std::printf("every float in [-1, 1]: %" PRIu64 " values checked\n", uint64_t(lastFloat) * 2);

    uint64_t centre;
    std::memcpy(&centre, &limit, sizeof centre);
    const uint64_t window = uint64_t(1) << 28;
    Split(centre - window, centre + window + 1, threads,
          [limit](uint64_t a, uint64_t b) { CheckDoubles(a, b, limit); });
    std::printf("every double within 2^28 steps of the threshold: %" PRIu64 " values checked\n", 2 * window + 1);

    std::printf("%" PRIu64 " mismatches\n", mismatches.load());
    return mismatches.load() == 0 ? 0 : 1;
}
