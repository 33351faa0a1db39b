#pragma once

#include "app_export.h"

#include <cstdint>
#include <optional>
#include <vector>

// One window of session audio to cut into a tramo; end exclusive, in ms.
struct TramoWindow {
    int indice = 0;
    std::int64_t audioInicioMs = 0;
    std::int64_t audioFinMs = 0;

    bool operator==(const TramoWindow &) const = default;
};

// Which part of the session audio each tramo index covers. Live recording,
// a WAV file played as if live, the final remainder and the recovery after a
// crash all cut with this arithmetic.
class APP_EXPORT TramoPlan
{
public:
    static constexpr std::int64_t kNominalMs = 60'000;
    static constexpr std::int64_t kImmediateNominalMs = 600'000;
    static constexpr std::int64_t kOverlapMs = 5'000;
    // One live cutting pass keeps going up to this index.
    static constexpr int kLivePassMaxIndex = 240;
    // The end a live pass assumes while no file length bounds the audio.
    static constexpr std::int64_t kUnboundedLimitMs = std::int64_t(1) << 30;

    static constexpr int tramoSegundosFor(bool procesarInmediato) { return procesarInmediato ? 600 : 60; }
    static constexpr std::int64_t nominalMsFor(bool procesarInmediato)
    {
        return procesarInmediato ? kImmediateNominalMs : kNominalMs;
    }

    // Every index i >= from, ascending, with i * nominalMs < totalMs.
    static std::vector<int> remainingIndices(int from, std::int64_t totalMs, std::int64_t nominalMs = kNominalMs);

    // The window rule: [i*N - overlap, (i+1)*N + overlap], both clamped to 0..endMs.
    static TramoWindow window(int indice, std::int64_t nominalMs, std::int64_t endMs);

    struct LivePass {
        std::vector<TramoWindow> windows; // to cut now, in index order
        int nextIndex = 0;                // the next index still to cut afterwards
        std::int64_t lengthBoundMs = 0;   // the end each window's audio is clamped to
    };
    // One live cutting pass with 60-second windows: every window whose trailing
    // overlap has been recorded (`elapsedMs`), or, while a file plays as if live
    // (`fileEndMs`), every window left once the file has reached its end.
    static LivePass liveCut(int nextIndex, std::int64_t elapsedMs,
                            std::optional<std::int64_t> fileEndMs = std::nullopt);

    // The windows still owed when a recording ends with the final length `endMs`.
    static std::vector<TramoWindow> remainder(int nextIndex, std::int64_t endMs, std::int64_t nominalMs = kNominalMs);
};
