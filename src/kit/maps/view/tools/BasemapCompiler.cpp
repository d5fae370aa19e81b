// Build step: compiles Natural Earth TopoJSON (world-atlas) and the MWDB II lake outlines into
// basemap.bin (with MWDB II rivers), projected to Web Mercator so the renderer only scales and
// offsets points.
//
//   lumora-basemap-compiler --coarse countries-110m.json --fine countries-50m.json
//                           [--lakes PLAKE.PNT] [--rivers RIVER.PNT] --out basemap.bin
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/maps/view/MapProjection.h"
#include "kit/maps/view/detail/BasemapFormat.h"

namespace {

using namespace kit::maps;
using namespace kit::maps::detail;
using Line = std::vector<BasemapPoint>;

// One layer of the output before it is written. Geometry layers fill lines. The label layer fills
// labels, each pointing by offset and length into names, which holds every label name run
// together.
struct Layer {
    BasemapLayerKind kind;
    std::uint32_t level;
    std::vector<Line> lines;
    std::vector<BasemapLabel> labels;
    std::string names;
};

// mapPointForCoordinate takes latitude first. The result is narrowed to float, the precision
// written to the file.
BasemapPoint project(double lon, double lat) {
    const MapPoint p = mapPointForCoordinate({lat, lon});
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// Drops a point equal to the last one, so shared arc endpoints and float rounding leave no
// zero-length steps.
void appendDistinct(Line& line, BasemapPoint p) {
    if (!line.empty() && line.back().x == p.x && line.back().y == p.y) return;
    line.push_back(p);
}

// Rings cut along 180° can hop from one side of the world to the other; walking them without
// the hop keeps their fill from banding across the map. A ring that truly circles the world
// (Antarctica) stays as it is.
void unwrapRing(Line& ring) {
    // A step of more than 0.5 in x, half the world, counts as a hop, and every later point is
    // shifted by the rounded step. With x 0.98 then 0.01, the step is -0.97 and rounds to -1, so
    // later points gain 1 and continue at 1.01.
    if (ring.size() < 2) return;
    Line unwrapped = ring;
    for (std::size_t i = 1; i < unwrapped.size(); ++i) {
        const float step = unwrapped[i].x - unwrapped[i - 1].x;
        if (step > 0.5f || step < -0.5f) {
            const float shift = std::round(step);
            for (std::size_t j = i; j < unwrapped.size(); ++j) unwrapped[j].x -= shift;
        }
    }
    // The unwrapped ring is kept only when it ends near its start. A ring that circles the world
    // ends a whole world away, so it is kept as read.
    if (std::abs(unwrapped.back().x - unwrapped.front().x) < 0.5f) ring = std::move(unwrapped);
}

// Lines that hop across 180° become two lines.
std::vector<Line> splitAtHops(const Line& line) {
    // Starts with one empty part. A jump of more than 0.5 in x from the last kept point opens a
    // new part, and the jumping point begins it.
    std::vector<Line> parts(1);
    for (const auto& p : line) {
        if (!parts.back().empty() && std::abs(p.x - parts.back().back().x) > 0.5f)
            parts.emplace_back();
        parts.back().push_back(p);
    }
    return parts;
}

class Topology {
public:
    // Reads the TopoJSON file and decodes every arc once. Positions are quantised deltas: they are
    // summed as integers, scaled and translated to lon/lat, then projected. Indexes in arcs_ match
    // the arc indexes used by geometries. JSON errors and missing keys throw and end the build.
    explicit Topology(const std::string& file) {
        std::ifstream in(file);
        if (!in) throw std::runtime_error("cannot read " + file);
        json_ = nlohmann::json::parse(in);
        const auto& transform = json_.at("transform");
        const double sx = transform.at("scale")[0], sy = transform.at("scale")[1];
        const double tx = transform.at("translate")[0], ty = transform.at("translate")[1];
        for (const auto& arc : json_.at("arcs")) {
            long x = 0, y = 0;
            Line line;
            for (const auto& delta : arc) {
                x += delta[0].get<long>();
                y += delta[1].get<long>();
                appendDistinct(line, project(x * sx + tx, y * sy + ty));
            }
            arcs_.push_back(std::move(line));
        }
    }

    const nlohmann::json& object(const char* name) const { return json_.at("objects").at(name); }
    const Line& arc(std::size_t index) const { return arcs_.at(index); }

    // Joins arcs into one ring. A negative index ~i means arc i walked backwards, so -3 is arc 2
    // reversed. appendDistinct drops the endpoint that one arc shares with the next.
    Line ring(const nlohmann::json& arcIndexes) const {
        Line ring;
        for (const auto& value : arcIndexes) {
            const long index = value.get<long>();
            const Line& arc = arcs_.at(index >= 0 ? index : ~index);
            if (index >= 0) {
                for (const auto& p : arc) appendDistinct(ring, p);
            } else {
                for (auto it = arc.rbegin(); it != arc.rend(); ++it) appendDistinct(ring, *it);
            }
        }
        return ring;
    }

    // Polygons of a geometry as lists of rings (outer first), whatever its type.
    std::vector<nlohmann::json> polygons(const nlohmann::json& geometry) const {
        // Any other geometry type, or a missing type, yields no polygons, so landLayer,
        // borderLayer and countryLabels all skip such geometries.
        const std::string type = geometry.value("type", "");
        if (type == "Polygon") return {geometry.at("arcs")};
        if (type == "MultiPolygon") {
            std::vector<nlohmann::json> result;
            for (const auto& polygon : geometry.at("arcs")) result.push_back(polygon);
            return result;
        }
        return {};
    }

private:
    nlohmann::json json_;
    std::vector<Line> arcs_;
};

// Shoelace formula, with the closing edge from the last point to the first included through the
// modulo. The absolute area is returned. The centroid divides by the signed area, so ring
// direction cancels out. For the unit square (0,0),(1,0),(1,1),(0,1), the area is 1 and cx is 3/6
// = 0.5. Centroid outputs are written only when both pointers are given and the area is non-zero.
double ringArea(const Line& ring, double* cx, double* cy) {
    double area = 0, x = 0, y = 0;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % n];
        const double cross = double(a.x) * b.y - double(b.x) * a.y;
        area += cross;
        x += (double(a.x) + b.x) * cross;
        y += (double(a.y) + b.y) * cross;
    }
    area /= 2;
    if (cx && cy && area != 0) {
        *cx = x / (6 * area);
        *cy = y / (6 * area);
    }
    return std::abs(area);
}

// Every ring is added as its own line after unwrapping, outer rings and holes alike. Rings under
// three points are dropped.
Layer landLayer(const Topology& topology, std::uint32_t level) {
    Layer layer{BasemapLayerKind::land, level, {}, {}, {}};
    for (const auto& geometry : topology.object("land").at("geometries")) {
        for (const auto& polygon : topology.polygons(geometry)) {
            for (const auto& ring : polygon) {
                Line line = topology.ring(ring);
                unwrapRing(line);
                if (line.size() >= 3) layer.lines.push_back(std::move(line));
            }
        }
    }
    return layer;
}

// Arcs shared by two different countries are borders; those used once are coastline.
Layer borderLayer(const Topology& topology, std::uint32_t level) {
    // Maps each arc index, with its sign removed, to the set of country geometries that use it.
    // Because it is a set, a country using an arc twice still counts once.
    std::map<long, std::set<std::size_t>> users;
    const auto& geometries = topology.object("countries").at("geometries");
    for (std::size_t g = 0; g < geometries.size(); ++g) {
        for (const auto& polygon : topology.polygons(geometries[g])) {
            for (const auto& ring : polygon) {
                for (const auto& value : ring) {
                    const long index = value.get<long>();
                    users[index >= 0 ? index : ~index].insert(g);
                }
            }
        }
    }
    Layer layer{BasemapLayerKind::borders, level, {}, {}, {}};
    for (const auto& [index, countries] : users) {
        // Arcs with a single user are left out of this layer.
        if (countries.size() < 2) continue;
        // A border arc can cross 180°, so it is split there and pieces under two points are
        // dropped.
        for (Line& part : splitAtHops(topology.arc(index))) {
            if (part.size() >= 2) layer.lines.push_back(std::move(part));
        }
    }
    return layer;
}

// Places one label per named country at the centroid of its largest outer ring, and stores that
// ring's area with it.
Layer countryLabels(const Topology& topology) {
    Layer layer{BasemapLayerKind::countryLabels, kAnyLevel, {}, {}, {}};
    for (const auto& geometry : topology.object("countries").at("geometries")) {
        const std::string name =
            geometry.value("properties", nlohmann::json::object()).value("name", std::string());
        if (name.empty()) continue;
        double bestArea = 0, bestX = 0, bestY = 0;
        for (const auto& polygon : topology.polygons(geometry)) {
            if (polygon.empty()) continue;
            double cx = 0, cy = 0;
            // Only polygon[0], the outer ring, is measured; holes neither reduce the area nor move
            // the centroid.
            Line outer = topology.ring(polygon[0]);
            // Unwrapping first keeps a ring cut at 180° from getting a centroid in the middle of
            // the map.
            unwrapRing(outer);
            const double area = ringArea(outer, &cx, &cy);
            if (area > bestArea) {
                bestArea = area;
                bestX = cx;
                bestY = cy;
            }
        }
        // A named country with no polygon of positive area gets no label.
        if (bestArea <= 0) continue;
        // The label holds x, y and area, then the offset and length of its name within names.
        // Names are joined with no separator.
        layer.labels.push_back({static_cast<float>(bestX), static_cast<float>(bestY),
                                static_cast<float>(bestArea),
                                static_cast<std::uint32_t>(layer.names.size()),
                                static_cast<std::uint32_t>(name.size())});
        layer.names += name;
    }
    return layer;
}

// MWDB II point files: records of three little-endian int16 (header, latitude, longitude in
// arc minutes); a header of 1000 or more starts a new outline.
Layer pointFileLayer(const std::string& file, BasemapLayerKind kind) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    // Lakes are written as closed outlines; rivers stay open lines.
    const bool closed = kind == BasemapLayerKind::lakes;
    Layer layer{kind, kAnyLevel, {}, {}, {}};
    unsigned char record[6];
    Line line;
    // Ends the outline gathered so far. An empty line, such as before the first header record,
    // adds nothing because of the size checks.
    auto flush = [&] {
        if (closed) {
            unwrapRing(line);
            if (line.size() >= 3) layer.lines.push_back(std::move(line));
        } else {
            for (Line& part : splitAtHops(line)) {
                if (part.size() >= 2) layer.lines.push_back(std::move(part));
            }
        }
        line.clear();
    };
    // A trailing partial record of fewer than six bytes ends the loop and is ignored.
    while (in.read(reinterpret_cast<char*>(record), sizeof record)) {
        const auto value = [&](int i) {
            // Builds an int16 from two bytes, low byte first. The cast turns values of 0x8000 and
            // above negative, so negative coordinates read correctly.
            return static_cast<std::int16_t>(record[2 * i] | (record[2 * i + 1] << 8));
        };
        // The header record is still appended after the flush, as the first point of the new
        // outline.
        if (value(0) >= 1000) flush();
        // Arc minutes divided by 60 give degrees; a latitude of 2730 is 45.5°.
        appendDistinct(line, project(value(2) / 60.0, value(1) / 60.0));
    }
    flush();
    return layer;
}

// The file is laid out as the header, then the layer table, then a data area holding each layer's
// items and points. Offsets in the table are absolute file offsets, because dataStart already
// counts the header and the whole table.
void write(const std::string& file, const std::vector<Layer>& layers) {
    std::vector<BasemapLayer> table;
    std::vector<char> data;
    const std::size_t dataStart = sizeof(BasemapHeader) + layers.size() * sizeof(BasemapLayer);
    // Copies the bytes into the data area and pads it to a multiple of four so the next block
    // starts aligned. It returns where the block begins; five bytes of names get three bytes of
    // padding.
    auto append = [&](const void* bytes, std::size_t size) {
        const std::size_t offset = dataStart + data.size();
        data.insert(data.end(), static_cast<const char*>(bytes),
                    static_cast<const char*>(bytes) + size);
        while (data.size() % 4) data.push_back(0);
        return static_cast<std::uint32_t>(offset);
    };
    for (const Layer& layer : layers) {
        BasemapLayer entry{layer.kind, layer.level, 0, 0, 0, 0};
        // For labels, itemCount counts labels and pointCount is the byte length of names, which
        // pointOffset locates.
        if (layer.kind == BasemapLayerKind::countryLabels) {
            entry.itemCount = static_cast<std::uint32_t>(layer.labels.size());
            entry.pointCount = static_cast<std::uint32_t>(layer.names.size());
            entry.itemOffset =
                append(layer.labels.data(), layer.labels.size() * sizeof(BasemapLabel));
            entry.pointOffset = append(layer.names.data(), layer.names.size());
        } else {
            std::vector<BasemapRing> rings;
            std::vector<BasemapPoint> points;
            for (const Line& line : layer.lines) {
                // Bounds start at the first point and grow over the rest. first and count index
                // into this layer's points block. forVisibleRings uses these bounds to skip rings
                // that cannot be seen.
                BasemapRing ring{line[0].x,
                                 line[0].y,
                                 line[0].x,
                                 line[0].y,
                                 static_cast<std::uint32_t>(points.size()),
                                 static_cast<std::uint32_t>(line.size())};
                for (const auto& p : line) {
                    ring.minX = std::min(ring.minX, p.x);
                    ring.minY = std::min(ring.minY, p.y);
                    ring.maxX = std::max(ring.maxX, p.x);
                    ring.maxY = std::max(ring.maxY, p.y);
                    points.push_back(p);
                }
                rings.push_back(ring);
            }
            entry.itemCount = static_cast<std::uint32_t>(rings.size());
            entry.pointCount = static_cast<std::uint32_t>(points.size());
            entry.itemOffset = append(rings.data(), rings.size() * sizeof(BasemapRing));
            entry.pointOffset = append(points.data(), points.size() * sizeof(BasemapPoint));
        }
        table.push_back(entry);
    }
    // Value-initialised, so header fields not set below are written as zeros.
    BasemapHeader header{};
    std::memcpy(header.magic, kBasemapMagic, sizeof header.magic);
    header.layerCount = static_cast<std::uint32_t>(table.size());

    // Written beside the target and renamed, so an interrupted build leaves no half file.
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        out.write(reinterpret_cast<const char*>(table.data()),
                  static_cast<std::streamsize>(table.size() * sizeof(BasemapLayer)));
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Only flush is checked. A stream's failure state persists, so a failed earlier write also
        // shows up here.
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
    }
    // If the rename fails, the .tmp file is left behind.
    if (std::rename(temporary.c_str(), file.c_str()) != 0)
        throw std::runtime_error("cannot rename " + temporary);
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    // Arguments are read as flag/value pairs. A trailing flag with no value is ignored, and a
    // repeated flag keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
    if (!args.count("--coarse") || !args.count("--fine") || !args.count("--out")) {
        std::cerr << "usage: " << argv[0]
                  << " --coarse countries-110m.json --fine countries-50m.json"
                     " [--lakes PLAKE.PNT] [--rivers RIVER.PNT] --out basemap.bin\n";
        return 2;
    }
    try {
        // Read and parse errors throw from these constructors and are reported below with exit
        // status 1.
        const Topology coarse(args["--coarse"]);
        const Topology fine(args["--fine"]);
        // Layers are written in this order: coarse land and borders, fine land and borders, labels
        // from the fine file, then lakes and rivers when given.
        std::vector<Layer> layers{landLayer(coarse, kCoarseLevel),
                                  borderLayer(coarse, kCoarseLevel), landLayer(fine, kFineLevel),
                                  borderLayer(fine, kFineLevel), countryLabels(fine)};
        if (args.count("--lakes"))
            layers.push_back(pointFileLayer(args["--lakes"], BasemapLayerKind::lakes));
        if (args.count("--rivers"))
            layers.push_back(pointFileLayer(args["--rivers"], BasemapLayerKind::rivers));
        write(args["--out"], layers);
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
