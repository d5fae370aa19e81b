// XMP packets inside a video (MP4's XMP "uuid" box, QuickTime's "XMP_" user data) follow the
// edit as a sidecar's do: coordinates replaced or removed, place names removed for a copy
// without location, the dates the packet has set. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kit/photos/writer/MetadataWriter.h"

namespace kit::photos::detail {

struct VideoEdit;

// The 16 bytes after "uuid" that mark a box holding an XMP packet.
extern const std::string_view kXmpUuid;

// Whether the edit changes anything XMP holds.
bool editsXmp(const VideoEdit& edit);

// The packet with the edit applied; an error when the packet cannot be read.
std::variant<std::string, WriteError> editedXmpPacket(std::string_view packet,
                                                      const VideoEdit& edit);

}  // namespace kit::photos::detail
