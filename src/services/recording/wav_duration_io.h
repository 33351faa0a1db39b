#pragma once

#include "app_export.h"

#include <chrono>
#include <filesystem>
#include <optional>

// Length of a WAV file from its canonical 44-byte header (no chunk walk), for
// lists that show a file's duration before it is opened for real. Never throws:
// a missing, unreadable or non-canonical file gives none.
APP_EXPORT std::optional<std::chrono::milliseconds> readWavDuration(const std::filesystem::path &path) noexcept;
