// The compiled gazetteer of populated places: name completion, lookup by id, the place a
// coordinate belongs to, and the biggest places in a region. Thread-safe: one read-only
// connection shared behind a lock. Calls take microseconds once warm; the first completion
// that looks for typos and the first reverse lookup each load an in-memory index (a few to tens
// of milliseconds).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/maps/Coordinate.h"

namespace kit::maps {

struct GazetteerPlace {
    std::int64_t id = 0;  // stable for one gazetteer file; smaller ids have more people
    std::int64_t geonameId = 0;
    std::string name;
    std::string countryCode;                 // ISO 3166-1 alpha-2
    std::string country;                     // its English name, or the code when unknown
    std::optional<std::string> subdivision;  // state, canton, ... where the data names it
    std::int64_t population = 0;
    Coordinate coordinate;
    std::string featureCode;  // GeoNames feature code (PPL, PPLC, ...)
    std::string timezone;
    // Set by complete() when the place matched by another of its names ("Chittagong" for
    // "Islamabad"): that name as the data writes it.
    std::optional<std::string> matchedName;

    // "subdivision, country", or the country alone.
    std::string regionText() const;
    // regionText(), and the other name a search matched unless the place's own name starts
    // with it: "Bangladesh — also Islamabad".
    std::string searchSubtitle() const;

    friend bool operator==(const GazetteerPlace&, const GazetteerPlace&) = default;
};

class Gazetteer {
public:
    // Opens a gazetteer file read-only; null (and the reason in `whyNot`) when it cannot.
    static std::shared_ptr<Gazetteer> open(const std::filesystem::path& file,
                                           std::string* whyNot = nullptr);
    // The installed gazetteer.sqlite (see mapDataFile), opened once per process; null (and the
    // reason) when it is missing or unreadable.
    static std::shared_ptr<Gazetteer> shared(std::string* whyNot = nullptr);

    ~Gazetteer();
    Gazetteer(const Gazetteer&) = delete;
    Gazetteer& operator=(const Gazetteer&) = delete;

    // Places whose name or alternate name matches `fragment`, best first: own names equal to
    // it, other names equal to it, own names starting with it, other names starting with it,
    // names with words starting so, each group by population; only when nothing matched, own
    // names one typo away. "Place, Region" and "Place Country" put the places of that region
    // or country first. Case, punctuation and the accents of alphabetic scripts are ignored;
    // names in every script are found.
    std::vector<GazetteerPlace> complete(std::string_view fragment, std::size_t limit) const;

    std::optional<GazetteerPlace> place(std::int64_t id) const;

    // The populated place `coordinate` belongs to: among places whose reach covers it, the one
    // nearest relative to its size. Nothing when no place is near (open sea, wilderness).
    std::optional<GazetteerPlace> placeAt(Coordinate coordinate) const;

    // The most populous places inside the box, biggest first.
    std::vector<GazetteerPlace> placesIn(Coordinate southWest, Coordinate northEast,
                                         std::size_t limit) const;

    std::size_t placeCount() const;

private:
    struct Impl;
    explicit Gazetteer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit::maps
