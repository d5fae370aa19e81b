// On-disk layout of basemap.bin, shared by the build-time compiler and the loader.
// Little-endian, every record 4-byte aligned, coordinates already in Web Mercator units
// (x from 0 at 180°W to 1 at 180°E, y from 0 at 85.05°N to 1 at 85.05°S).
#pragma once

#include <cstdint>

namespace kit::maps::detail {

inline constexpr char kBasemapMagic[8] = {'L', 'U', 'M', 'B', 'M', 'A', 'P', '1'};

enum class BasemapLayerKind : std::uint32_t {
    land = 1,
    lakes = 2,
    borders = 3,
    countryLabels = 4,
    rivers = 5,
};

// Detail levels: coarse for world views, fine once a country fills the view. Layers valid at
// every zoom carry kAnyLevel.
inline constexpr std::uint32_t kCoarseLevel = 0;
inline constexpr std::uint32_t kFineLevel = 1;
inline constexpr std::uint32_t kAnyLevel = 0xffffffffu;

struct BasemapHeader {
    char magic[8];
    std::uint32_t layerCount;
    std::uint32_t reserved;
};

// Shapes: `itemCount` BasemapRing records at itemOffset, `pointCount` BasemapPoint at
// pointOffset. Labels: `itemCount` BasemapLabel records at itemOffset, their UTF-8 names in a
// blob of `pointCount` bytes at pointOffset.
struct BasemapLayer {
    BasemapLayerKind kind;
    std::uint32_t level;
    std::uint32_t itemCount;
    std::uint32_t pointCount;
    std::uint32_t itemOffset;
    std::uint32_t pointOffset;
};

struct BasemapPoint {
    float x;
    float y;
};

// A closed ring (land, lakes) or an open line (borders) with its bounds for culling.
struct BasemapRing {
    float minX, minY, maxX, maxY;
    std::uint32_t first;
    std::uint32_t count;
};

struct BasemapLabel {
    float x, y;
    float area;  // of the shape in Mercator units², to rank labels
    std::uint32_t nameOffset;
    std::uint32_t nameLength;
};

static_assert(sizeof(BasemapHeader) == 16 && sizeof(BasemapLayer) == 24 &&
              sizeof(BasemapPoint) == 8 && sizeof(BasemapRing) == 24 && sizeof(BasemapLabel) == 20);

}  // namespace kit::maps::detail
