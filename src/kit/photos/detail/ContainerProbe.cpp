#include "kit/photos/detail/ContainerProbe.h"

#include <mutex>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}
#pragma GCC diagnostic pop

#include "kit/photos/detail/MetadataValues.h"
#include "kit/text/ThreadCLocale.h"

namespace kit::photos::detail {

void readContainer(const std::filesystem::path& file, ProbeResult& result) {
    // A damaged file is common in a photo library; libav's complaints about it are only noise.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    // The demuxers print some coordinates into the metadata with snprintf, which follows the
    // locale.
    const kit::text::ThreadCLocale cNumbers;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) != 0) return;
    const AVDictionary* metadata = context->metadata;
    if (const AVDictionaryEntry* e = av_dict_get(metadata, "creation_time", nullptr, 0)) {
        result.creationMs = parseIsoDate(e->value);
    }
    // The QuickTime key first: the demuxer prints the user-data location ("©xyz", "loci") with
    // only four decimals, a few metres, while the key keeps the text as it was written.
    for (const char* key : {"com.apple.quicktime.location.ISO6709", "location"}) {
        if (const AVDictionaryEntry* e = av_dict_get(metadata, key, nullptr, 0)) {
            if ((result.location = parseIso6709(e->value))) break;
        }
    }
    avformat_close_input(&context);
}

}  // namespace kit::photos::detail
