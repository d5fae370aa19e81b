/*
 * Rewrites a video's XMP packet with Exiv2 so its location and date follow a `VideoEdit`.
 * `editsXmp` tells the caller whether the packet needs rewriting at all. `editedXmpPacket` parses
 * the packet, changes location and date, and encodes it again in compact form, returning either
 * the new text or a `WriteError`.
 */
#include "kit/photos/writer/detail/VideoXmp.h"

#include "kit/photos/writer/detail/ExivEdit.h"
#include "kit/photos/writer/detail/PendingFile.h"
#include "kit/photos/writer/detail/VideoMetadata.h"

namespace kit::photos::detail {

// The explicit length keeps exactly these 16 bytes.
const std::string_view kXmpUuid("\xbe\x7a\xcf\xcb\x97\xa9\x42\xe8\x9c\x71\x99\x94\x91\xe3\xaf\xac",
                                16);

// `dropLocationTracks` alone does not count as an edit, since it acts only alongside a removal.
bool editsXmp(const VideoEdit& edit) {
    return edit.location != VideoEdit::Location::keep || edit.creationTime.has_value();
}

// Parse failures, encode failures and Exiv2 exceptions all become `corruptFile`, while a creation
// time that cannot be expressed as a local date is reported as `invalidArgument`.
std::variant<std::string, WriteError> editedXmpPacket(std::string_view packet,
                                                      const VideoEdit& edit) {
    initExiv2();
    const auto damaged = [] {
        return makeError(WriteErrorCode::corruptFile, "the video's XMP metadata is damaged");
    };
    try {
        Exiv2::XmpData xmp;
        if (Exiv2::XmpParser::decode(xmp, std::string(packet)) != 0) return damaged();
        switch (edit.location) {
            case VideoEdit::Location::keep:
                break;
            case VideoEdit::Location::set:
                setLocation(xmp, edit.point);
                break;
            case VideoEdit::Location::remove:
                removeLocation(xmp);
                // Place names go only when the copy is meant to lose location entirely.
                if (edit.dropLocationTracks) removePlaceNames(xmp);
                break;
        }
        if (edit.creationTime) {
            const auto date = localDateFor(*edit.creationTime, edit.utcOffset);
            if (!date) return makeError(WriteErrorCode::invalidArgument, "date out of range");
            setDate(xmp, *date, true);
        }
        std::string edited;
        if (Exiv2::XmpParser::encode(edited, xmp, Exiv2::XmpParser::useCompactFormat) != 0) {
            return damaged();
        }
        return edited;
    } catch (const Exiv2::AnyError&) {
        return damaged();
    }
}

}  // namespace kit::photos::detail
