/*
 * Memory-maps a basemap file with QFile and checks every table against the file size before
 * anything points into it. open() copies the header and layer table, validates each layer's
 * records, and collects country labels sorted largest area first, with names that are views into
 * the mapping. shapes() returns spans straight into the mapping, so they are valid only while the
 * Basemap that produced them lives. shared() opens the file once per process.
 */
#include "kit/maps/view/detail/Basemap.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "kit/maps/MapData.h"

namespace kit::maps::detail {

namespace {

// True when `count` records of `itemSize` bytes at a 4-aligned `offset` lie inside the file;
// testing offset <= size first keeps size - offset from underflowing.
bool fits(std::size_t size, std::uint64_t offset, std::uint64_t count, std::size_t itemSize) {
    return offset % 4 == 0 && offset <= size && count * itemSize <= size - offset;
}

}  // namespace

std::shared_ptr<const Basemap> Basemap::open(const std::filesystem::path& file,
                                             std::string* error) {
    // Every failure comes through here, so *error, when asked for, names the file and the reason.
    auto fail = [&](std::string message) -> std::shared_ptr<const Basemap> {
        if (error) *error = file.string() + ": " + std::move(message);
        return nullptr;
    };
    std::shared_ptr<Basemap> basemap(new Basemap);
    basemap->file_.setFileName(QString::fromStdString(file.string()));
    if (!basemap->file_.open(QIODevice::ReadOnly)) return fail("cannot open");
    basemap->size_ = static_cast<std::size_t>(basemap->file_.size());
    // file_ stays a member because the mapping must outlive every span and string_view handed out.
    basemap->data_ = basemap->file_.map(0, basemap->file_.size());
    if (!basemap->data_) return fail("cannot map");
    const std::size_t size = basemap->size_;
    const uchar* data = basemap->data_;

    BasemapHeader header;
    if (size < sizeof header) return fail("truncated");
    std::memcpy(&header, data, sizeof header);
    if (std::memcmp(header.magic, kBasemapMagic, sizeof header.magic) != 0)
        return fail("not a basemap file");
    if (!fits(size, sizeof header, header.layerCount, sizeof(BasemapLayer)))
        return fail("truncated layer table");
    basemap->layers_.resize(header.layerCount);
    std::memcpy(basemap->layers_.data(), data + sizeof header,
                header.layerCount * sizeof(BasemapLayer));

    for (const BasemapLayer& layer : basemap->layers_) {
        if (layer.kind == BasemapLayerKind::countryLabels) {
            // The label blob is checked with an item size of 1, but its offset must still be
            // 4-aligned.
            if (!fits(size, layer.itemOffset, layer.itemCount, sizeof(BasemapLabel)) ||
                !fits(size, layer.pointOffset, layer.pointCount, 1))
                return fail("truncated labels");
            const auto* labels = reinterpret_cast<const BasemapLabel*>(data + layer.itemOffset);
            const auto* names = reinterpret_cast<const char*>(data + layer.pointOffset);
            for (std::uint32_t i = 0; i < layer.itemCount; ++i) {
                const BasemapLabel& label = labels[i];
                // A name at nameOffset 10 with nameLength 6 needs a blob of at least 16 bytes.
                if (std::uint64_t(label.nameOffset) + label.nameLength > layer.pointCount)
                    return fail("label name out of range");
                basemap->labels_.push_back(
                    {std::string_view(names + label.nameOffset, label.nameLength),
                     {label.x, label.y},
                     label.area});
            }
            continue;
        }
        // Shape layers are validated once here, so shapes() returns spans without checking again.
        if (!fits(size, layer.itemOffset, layer.itemCount, sizeof(BasemapRing)) ||
            !fits(size, layer.pointOffset, layer.pointCount, sizeof(BasemapPoint)))
            return fail("truncated shapes");
        const auto* rings = reinterpret_cast<const BasemapRing*>(data + layer.itemOffset);
        for (std::uint32_t i = 0; i < layer.itemCount; ++i) {
            if (std::uint64_t(rings[i].first) + rings[i].count > layer.pointCount)
                return fail("ring out of range");
        }
    }
    // Largest first, so drawLabels places big countries before it runs out of room.
    std::sort(basemap->labels_.begin(), basemap->labels_.end(),
              [](const CountryLabel& a, const CountryLabel& b) { return a.area > b.area; });
    return basemap;
}

std::shared_ptr<const Basemap> Basemap::shared() {
    static std::once_flag once;
    static std::shared_ptr<const Basemap> basemap;
    // A failed open leaves basemap null for the rest of the process; it is not retried.
    std::call_once(once, [] {
        if (const auto file = mapDataFile("basemap.bin")) basemap = open(*file);
    });
    return basemap;
}

Basemap::Shapes Basemap::shapes(BasemapLayerKind kind, std::uint32_t level) const {
    const BasemapLayer* found = nullptr;
    // An exact level ends the search, while a kAnyLevel layer is only remembered as a fallback.
    // With (borders, kAnyLevel) and (borders, 1), level 1 returns the second and level 0 the
    // first.
    for (const BasemapLayer& layer : layers_) {
        if (layer.kind != kind) continue;
        if (layer.level == level) {
            found = &layer;
            break;
        }
        if (layer.level == kAnyLevel) found = &layer;
    }
    if (!found) return {};
    return {{reinterpret_cast<const BasemapRing*>(data_ + found->itemOffset), found->itemCount},
            {reinterpret_cast<const BasemapPoint*>(data_ + found->pointOffset), found->pointCount}};
}

}  // namespace kit::maps::detail
