/*
 * Edits creation time and location inside a parsed movie box tree. setCreationTime rewrites the
 * times in the movie header and in each track's track and media headers through setHeaderTimes,
 * then updates a Keys creation date only where one already exists. editLocation first strips
 * location from the user data and meta boxes of the movie and of each track, then, for a set,
 * appends a "©xyz" user data box and writes the ISO 6709 key into the movie's Keys metadata,
 * creating that metadata when absent. A udta or meta box left unsplit by the parser that still
 * mentions a location fails as damaged, since it cannot be cleaned selectively.
 */
#include "kit/photos/writer/detail/MovieMetadata.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "kit/photos/writer/detail/PendingFile.h"
#include "kit/photos/writer/detail/QuickTimeKeys.h"
#include "kit/photos/writer/detail/VideoMetadata.h"
#include "kit/text/Numbers.h"

namespace kit::photos::detail {

using mp4::Box;
using mp4::fourCC;

namespace {

constexpr char kLocationKey[] = "com.apple.quicktime.location.ISO6709";
constexpr char kCreationDateKey[] = "com.apple.quicktime.creationdate";
// 1904-01-01, where QuickTime times count from, in Unix seconds.
constexpr std::int64_t kSecondsBefore1970 = 2082844800;
// "und" packed as ISO 639-2/T letters, the language of a text without one.
constexpr std::uint16_t kUndetermined = 0x55c4;

WriteError damaged(const std::string& what) {
    return makeError(WriteErrorCode::corruptFile, "the video's " + what + " is damaged");
}

// Adds the offset before splitting into date and clock, so the text shows local wall time. For
// example, 12:00:00 UTC with an offset of -90 minutes gives "T10:30:00-0130". Fractions of a
// second are dropped.
std::string isoLocal(std::chrono::system_clock::time_point time, std::chrono::minutes offset) {
    using namespace std::chrono;
    const auto local = floor<seconds>(time) + offset;
    const auto day = floor<days>(local);
    const year_month_day ymd{day};
    const hh_mm_ss t{local - day};
    // The sign is printed separately, so only the magnitude is split into hours and minutes.
    const long offsetMinutes = long(abs(offset).count());
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld%c%02ld%02ld",
                  int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
                  long(t.hours().count()), long(t.minutes().count()), long(t.seconds().count()),
                  offset < minutes(0) ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

// Header boxes hold two times after their version and flags, then `between` bytes, then the
// duration: 32-bit numbers in version 0, 64-bit in version 1. A time past 2040 needs version 1.
bool setHeaderTimes(Box& box, std::uint64_t time, std::size_t between) {
    std::string& body = box.body;
    if (body.empty()) return false;
    const std::uint8_t version = std::uint8_t(body[0]);
    // Version 1 holds two 64-bit times at offsets 4 and 12, so the body needs 4 + 16 + between + 8
    // bytes. between is 4 for mvhd and mdhd (timescale) and 8 for tkhd (track ID and a reserved
    // word).
    if (version == 1) {
        if (body.size() < 20 + between + 8) return false;
        mp4::setU64(body, 4, time);
        mp4::setU64(body, 12, time);
        return true;
    }
    // Version 0 needs 4 + 8 + between + 4 bytes; any other version is refused.
    if (version != 0 || body.size() < 12 + between + 4) return false;
    // A stamp that fits in 32 bits is written in place, and the body size is unchanged.
    if (time <= 0xffffffffu) {
        mp4::setU32(body, 4, std::uint32_t(time));
        mp4::setU32(body, 8, std::uint32_t(time));
        return true;
    }
    // Otherwise the body is rebuilt as version 1. Version and flags are kept, the version byte is
    // set to 1, the old 32-bit times are skipped, and the between bytes and the widened duration
    // follow. The body grows by 12 bytes, and Box::size picks this up.
    mp4::Reader in{body};
    in.take(12);
    const std::string_view middle = in.take(between);
    const std::uint32_t duration = in.u32();
    std::string upgraded = body.substr(0, 4);
    upgraded[0] = 1;
    mp4::putU64(upgraded, time);
    mp4::putU64(upgraded, time);
    upgraded += middle;
    // An all-ones 32-bit duration stays all-ones at 64 bits, and any other duration keeps its
    // value.
    mp4::putU64(upgraded, duration == 0xffffffffu ? ~std::uint64_t(0) : duration);
    upgraded += in.take(in.left());
    body = std::move(upgraded);
    return true;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// "+48.8584+002.2945/" and its forms with altitude or without the slash.
bool looksLikeIso6709(std::string_view text) {
    // Only requires two signed numbers back to back at the start; anything after them, such as an
    // altitude or a slash, is ignored. "+48.8584+002.2945/" passes, while "48.8584" fails for lack
    // of a sign.
    std::size_t pos = 0;
    for (int number = 0; number < 2; ++number) {
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return false;
        const std::size_t start = ++pos;
        while (pos < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[pos])) || text[pos] == '.')) {
            ++pos;
        }
        if (pos == start) return false;
    }
    return true;
}

// Used as the removeIf predicate. A key goes when its name contains location, gps or iso6709 in
// any case, or when any of its values starts like ISO 6709 coordinates, so coordinates under
// unfamiliar key names are also caught.
bool isLocationKey(std::string_view name, const std::vector<std::string>& values) {
    const std::string lowered = lower(name);
    if (lowered.find("location") != std::string::npos || lowered.find("gps") != std::string::npos ||
        lowered.find("iso6709") != std::string::npos) {
        return true;
    }
    return std::any_of(values.begin(), values.end(),
                       [](const std::string& value) { return looksLikeIso6709(value); });
}

// The boxes whose only content is a position.
bool isLocationBox(mp4::FourCC type) {
    return type == fourCC("\xa9xyz") || type == fourCC("loci");
}

// Unreadable Keys fail the edit. The meta box is rewritten only when something was removed, so
// untouched Keys keep their bytes.
std::optional<WriteError> removeLocationKeys(Box& meta) {
    auto keys = QuickTimeKeys::read(meta);
    if (!keys) return damaged("Keys metadata");
    if (keys->removeIf(isLocationKey) > 0) keys->writeTo(meta);
    return std::nullopt;
}

// User data: location boxes, and the iTunes-style "©xyz" item of its metadata list.
std::optional<WriteError> removeUserDataLocation(Box& userData) {
    // A udta the parser could not split stays a leaf, so a location in it cannot be cut out on its
    // own.
    if (!userData.container) {
        if (mentionsLocation(userData.body)) return damaged("user data");
        return std::nullopt;
    }
    std::erase_if(userData.children, [](const Box& box) { return isLocationBox(box.type); });
    for (auto& meta : userData.children) {
        if (meta.type != fourCC("meta")) continue;
        if (!meta.container) {
            if (mentionsLocation(meta.body)) return damaged("metadata");
            continue;
        }
        // Keys-style meta is cleaned by key; iTunes-style meta only loses its location items from
        // ilst.
        if (QuickTimeKeys::holdsKeys(meta)) {
            if (auto error = removeLocationKeys(meta)) return error;
        } else if (Box* list = meta.child(fourCC("ilst")); list && list->container) {
            std::erase_if(list->children, [](const Box& box) { return isLocationBox(box.type); });
        }
    }
    return std::nullopt;
}

// Called on the movie box and on each track, and looks only at their direct udta and meta
// children.
std::optional<WriteError> removeLocation(Box& holder) {
    for (auto& box : holder.children) {
        if (box.type == fourCC("udta")) {
            if (auto error = removeUserDataLocation(box)) return error;
        } else if (box.type == fourCC("meta")) {
            if (!box.container) {
                if (mentionsLocation(box.body)) return damaged("metadata");
            } else if (QuickTimeKeys::holdsKeys(box)) {
                if (auto error = removeLocationKeys(box)) return error;
            }
        }
    }
    return std::nullopt;
}

// The movie's Keys metadata: in the movie box as Apple writes it, or in its user data as ffmpeg
// does. Null when there is none.
Box* movieKeys(Box& moov) {
    // A meta holding Keys directly in moov is preferred; otherwise the first such meta inside
    // moov's udta is used.
    if (Box* meta = moov.child(fourCC("meta")); meta && QuickTimeKeys::holdsKeys(*meta)) {
        return meta;
    }
    if (Box* userData = moov.child(fourCC("udta")); userData && userData->container) {
        for (auto& box : userData->children) {
            if (box.type == fourCC("meta") && QuickTimeKeys::holdsKeys(box)) return &box;
        }
    }
    return nullptr;
}

}  // namespace

std::string iso6709(const GeoPoint& point) {
    return kit::text::signedFixed(point.latitude, 2, 8) +
           kit::text::signedFixed(point.longitude, 3, 8) + "/";
}

std::optional<WriteError> setCreationTime(Box& moov, std::chrono::system_clock::time_point time,
                                          std::chrono::minutes utcOffset) {
    // Flooring rounds times before 1970 down to the whole second, so the bound below compares
    // whole seconds.
    const std::int64_t unixSeconds =
        std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    // 1904-01-01T00:00:00 itself gives stamp 0 and is accepted.
    if (unixSeconds < -kSecondsBefore1970) {
        return makeError(WriteErrorCode::invalidArgument, "a video cannot hold a date before 1904");
    }
    const auto stamp = std::uint64_t(unixSeconds + kSecondsBefore1970);
    Box* movieHeader = moov.child(fourCC("mvhd"));
    // Headers changed before a later failure stay changed, so moov is left partly edited when an
    // error is returned.
    if (!movieHeader || !setHeaderTimes(*movieHeader, stamp, 4)) return damaged("movie header");
    for (auto& track : moov.children) {
        if (track.type != fourCC("trak")) continue;
        Box* trackHeader = track.child(fourCC("tkhd"));
        Box* mediaHeader = track.find({fourCC("mdia"), fourCC("mdhd")});
        if (!trackHeader || !setHeaderTimes(*trackHeader, stamp, 8)) return damaged("track header");
        if (!mediaHeader || !setHeaderTimes(*mediaHeader, stamp, 4)) return damaged("media header");
    }
    if (Box* meta = movieKeys(moov)) {
        auto keys = QuickTimeKeys::read(*meta);
        if (!keys) return damaged("Keys metadata");
        // Only an existing creation date is updated; none is added.
        if (keys->has(kCreationDateKey)) {
            keys->setText(kCreationDateKey, isoLocal(time, utcOffset));
            keys->writeTo(*meta);
        }
    }
    return std::nullopt;
}

std::optional<WriteError> editLocation(Box& moov, const VideoEdit& edit, bool quickTime) {
    // keep returns before anything is touched.
    if (edit.location == VideoEdit::Location::keep) return std::nullopt;
    if (auto error = removeLocation(moov)) return error;
    for (auto& track : moov.children) {
        if (track.type != fourCC("trak")) continue;
        if (auto error = removeLocation(track)) return error;
    }
    // remove ends after stripping, without writing anything new.
    if (edit.location == VideoEdit::Location::remove) return std::nullopt;

    const std::string text = iso6709(edit.point);
    Box* userData = moov.child(fourCC("udta"));
    if (!userData) {
        Box box;
        box.type = fourCC("udta");
        box.container = true;
        moov.children.push_back(std::move(box));
        userData = &moov.children.back();
    }
    if (!userData->container) return damaged("user data");
    // "©xyz" body: 16-bit text length, 16-bit language, then the text. A 26-character ISO 6709
    // string gives the length 0x001A.
    std::string position;
    mp4::putU16(position, static_cast<std::uint16_t>(text.size()));
    mp4::putU16(position, kUndetermined);
    position += text;
    // Before any zero padding that ends the user data.
    userData->children.push_back(mp4::leaf(fourCC("\xa9xyz"), std::move(position)));

    // Appending to moov here may move its children; userData is not used after this point, so its
    // pointer is not read again.
    Box* meta = movieKeys(moov);
    if (!meta) {
        moov.children.push_back(QuickTimeKeys::emptyMeta(quickTime));
        meta = &moov.children.back();
    }
    auto keys = QuickTimeKeys::read(*meta);
    if (!keys) return damaged("Keys metadata");
    // Replaces a location key left by the strip above or adds a new one.
    keys->setText(kLocationKey, text);
    keys->writeTo(*meta);
    return std::nullopt;
}

// Box types are matched byte for byte, because the © byte of "©xyz" is not ASCII. Words are
// matched on a lowercased copy. Substrings count, so "velocity" matches through "loci", which errs
// towards true.
bool mentionsLocation(std::string_view bytes) {
    if (bytes.find("\xa9xyz") != std::string_view::npos ||
        bytes.find("loci") != std::string_view::npos) {
        return true;
    }
    const std::string lowered = lower(bytes);
    for (const char* word : {"gps", "location", "iso6709", "latitude", "longitude"}) {
        if (lowered.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace kit::photos::detail
