// The poster frame of a video through libavformat/libavcodec/libswscale. Stateless; any thread.
#pragma once

#include <QImage>
#include <filesystem>
#include <optional>

namespace kit::photos::detail {

// The first frame at or after 0 s that decodes, turned upright by the stream's display matrix.
std::optional<QImage> videoPosterFrame(const std::filesystem::path& file);

}  // namespace kit::photos::detail
