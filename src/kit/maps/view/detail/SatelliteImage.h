// The whole-Earth satellite picture (an equirectangular texture) reprojected into a view.
// Immutable once loaded; safe to share between threads.
#pragma once

#include <QImage>
#include <filesystem>
#include <memory>

#include "kit/maps/view/MapCamera.h"

namespace kit::maps::detail {

class SatelliteImage {
public:
    // Nothing when the file is missing or not an image.
    static std::shared_ptr<const SatelliteImage> open(const std::filesystem::path& file);
    // bluemarble.jpg from the map data folders or the system's Marble data; null when absent.
    static std::shared_ptr<const SatelliteImage> shared();
    static std::shared_ptr<const SatelliteImage> fromImage(QImage equirectangular);

    // Fills `target` (whose size is the camera's view size times its device pixel ratio) with
    // the picture, sampled bilinearly.
    void render(QImage& target, const MapCamera& camera) const;

private:
    QImage texture_;  // RGB32, 360° wide, 180° high
};

}  // namespace kit::maps::detail
