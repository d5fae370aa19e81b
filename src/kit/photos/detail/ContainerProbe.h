// The creation date and location of a video or audio container, through libav's demuxers. Each
// call stands alone; any thread.
#pragma once

#include <filesystem>

#include "kit/photos/detail/MediaProbe.h"

namespace kit::photos::detail {

// Sets what the container's metadata says; leaves `result` alone for a file libav cannot open.
void readContainer(const std::filesystem::path& file, ProbeResult& result);

}  // namespace kit::photos::detail
