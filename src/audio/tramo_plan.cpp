/*
 * Computes which stretch of audio belongs to each index. Both the live pass and the final
 * remainder build their results with window, so neighbouring windows overlap in the same way
 * wherever they are cut.
 */
#include "audio/tramo_plan.h"

#include <algorithm>

std::vector<int> TramoPlan::remainingIndices(int from, std::int64_t totalMs, std::int64_t nominalMs)
{
    std::vector<int> indices;
    if (nominalMs <= 0)
        return indices;
    // 150000 ms at 60000 gives 0, 1 and 2; exactly 120000 gives 0 and 1.
    for (std::int64_t i = std::max(from, 0); i * nominalMs < totalMs; ++i)
        indices.push_back(int(i));
    return indices;
}

TramoWindow TramoPlan::window(int indice, std::int64_t nominalMs, std::int64_t endMs)
{
    // std::clamp needs an upper bound not below 0. Index 1 at 60000 with an end of 150000 covers
    // 55000 to 125000.
    const std::int64_t bound = std::max<std::int64_t>(endMs, 0);
    TramoWindow w;
    w.indice = indice;
    w.audioInicioMs = std::clamp<std::int64_t>(std::int64_t(indice) * nominalMs - kOverlapMs, 0, bound);
    w.audioFinMs = std::clamp<std::int64_t>((std::int64_t(indice) + 1) * nominalMs + kOverlapMs, 0, bound);
    return w;
}

TramoPlan::LivePass TramoPlan::liveCut(int nextIndex, std::int64_t elapsedMs, std::optional<std::int64_t> fileEndMs)
{
    LivePass pass;
    pass.nextIndex = nextIndex;
    pass.lengthBoundMs = fileEndMs.value_or(elapsedMs);
    const std::int64_t limit = fileEndMs.value_or(kUnboundedLimitMs);
    for (;;) {
        const std::int64_t i = pass.nextIndex;
        // Index 0 closes at 65000 ms, index 1 at 125000.
        const bool closed = elapsedMs >= (i + 1) * kNominalMs + kOverlapMs;
        const bool reachedEnd = limit > 0 && elapsedMs >= limit;
        if (!closed && !reachedEnd)
            break;
        // reachedEnd stays true once the file is over, so the loop needs this stop.
        if (fileEndMs && i * kNominalMs >= *fileEndMs)
            break; // nothing of the file is left for this index
        const TramoWindow w = window(int(i), kNominalMs, pass.lengthBoundMs);
        if (fileEndMs && w.audioInicioMs >= w.audioFinMs)
            break;
        pass.windows.push_back(w);
        pass.nextIndex = int(i + 1);
        // Later windows wait for another pass, which continues from nextIndex.
        if (pass.nextIndex > kLivePassMaxIndex)
            break;
    }
    return pass;
}

std::vector<TramoWindow> TramoPlan::remainder(int nextIndex, std::int64_t endMs, std::int64_t nominalMs)
{
    std::vector<TramoWindow> windows;
    for (int i : remainingIndices(nextIndex, endMs, nominalMs))
        windows.push_back(window(i, nominalMs, endMs));
    return windows;
}
