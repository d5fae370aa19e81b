// The library's file writer backed by the metadata writer (Exiv2, sidecars, video remux).
// Stateless; the writer it returns may be called from any thread, one file at a time.
#pragma once

#include <memory>

#include "kit/photos/AssetFileWriter.h"

namespace kit::photos {

// Capture dates are written as the device's local wall time, with the local zone's offset in
// force at that date (so a summer date keeps its summer offset).
std::shared_ptr<AssetFileWriter> makeMetadataFileWriter();

}  // namespace kit::photos
