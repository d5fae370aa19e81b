/*
 * Rewrites a video into a new file through libavformat, copying packets unchanged and editing only
 * metadata as `VideoEdit` asks. `writeEditedVideo` hands the pending file's temporary path to
 * `remuxVideo`. That function opens and probes the source and picks the output container from the
 * source's file name. It then creates one output stream for each input stream whose codec is
 * known, copying parameters, tags and side data. Next it edits the stream and container tags,
 * writes the header, copies every packet and writes the trailer. The `unique_ptr` deleters release
 * both contexts and the packet on every early return.
 */
#include "kit/photos/writer/detail/VideoRemux.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kit/photos/writer/detail/PendingFile.h"
#include "kit/text/Numbers.h"
#include "kit/text/ThreadCLocale.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/dict.h>
}

namespace kit::photos::detail {

namespace fs = std::filesystem;

namespace {

// Deleter for the input context; `avformat_close_input` closes the opened file as well as freeing
// the context.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// Closes the output file only when `pb` is set, so returns that happen before `avio_open` free
// just the context.
struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// The buffer is zero-filled so the returned text is terminated even if `av_strerror` writes
// nothing.
std::string avText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Every libav failure reported this way becomes `ioFailure`, with the action, the file and libav's
// own message joined into one text.
WriteError avError(const std::string& what, const fs::path& file, int code) {
    return makeError(WriteErrorCode::ioFailure, what + " " + file.string() + ": " + avText(code));
}

// This is a prefix test, so "location", "location-eng" and "com.apple.quicktime.location.ISO6709"
// all match; the Apple keys need the second test because they do not start with "location".
bool isLocationKey(const char* key) {
    const std::string name(key);
    return name.rfind("location", 0) == 0 || name.rfind("com.apple.quicktime.location", 0) == 0;
}

// An empty key with `AV_DICT_IGNORE_SUFFIX` walks every entry. Matching keys are collected first
// and deleted afterwards, because deleting during the walk would leave `entry` pointing into a
// changed dictionary.
void removeLocationKeys(AVDictionary** dict) {
    std::vector<std::string> keys;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(*dict, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (isLocationKey(entry->key)) keys.emplace_back(entry->key);
    }
    for (const auto& key : keys) av_dict_set(dict, key.c_str(), nullptr, 0);
}

// The demuxer reports the file-type box and its own encoder tag as metadata. Written back as
// tags they would appear as new Keys entries beside the header the muxer writes anyway.
void removeHeaderEchoes(AVDictionary** dict) {
    for (const char* key : {"major_brand", "minor_version", "compatible_brands"}) {
        av_dict_set(dict, key, nullptr, 0);
    }
    // The encoder tag is dropped only when it equals this libavformat's own identifier, so a tag
    // written by other software is kept.
    const AVDictionaryEntry* encoder = av_dict_get(*dict, "encoder", nullptr, 0);
    if (encoder && std::strcmp(encoder->value, LIBAVFORMAT_IDENT) == 0) {
        av_dict_set(dict, "encoder", nullptr, 0);
    }
}

// ISO 6709 "+DD.DDDDDDDD+DDD.DDDDDDDD/", the form QuickTime players and ffmpeg read.
std::string iso6709(const GeoPoint& point) {
    // Latitude takes two integer digits and longitude three, each with eight decimals, e.g.
    // "+48.85000000+002.35000000/".
    return kit::text::signedFixed(point.latitude, 2, 8) +
           kit::text::signedFixed(point.longitude, 3, 8) + "/";
}

// Floors to milliseconds, then splits into calendar day and time of day, so 1.5 s after a UTC
// midnight prints as "T00:00:01.500Z".
std::string isoUtc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day ymd{day};
    const hh_mm_ss t{ms - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), long(t.hours().count()),
                  long(t.minutes().count()), long(t.seconds().count()),
                  long(t.subseconds().count()));
    return text;
}

// Shifts the instant by the offset before splitting, so the printed day is the local one and may
// differ from the UTC day. The suffix carries no fraction and no colon, e.g. an offset of -90
// minutes gives "-0130".
std::string isoLocal(std::chrono::system_clock::time_point time, std::chrono::minutes offset) {
    using namespace std::chrono;
    const auto local = floor<seconds>(time) + offset;
    const auto day = floor<days>(local);
    const year_month_day ymd{day};
    const hh_mm_ss t{local - day};
    const long offsetMinutes = long(abs(offset).count());
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld%c%02ld%02ld",
                  int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
                  long(t.hours().count()), long(t.minutes().count()), long(t.seconds().count()),
                  offset < minutes(0) ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

// `container` is true only for the file-level dictionary. Location keys are removed at every level
// for set and remove, but new location values are written only at file level. The Apple creation
// date is replaced only when the source already had one.
void applyEdit(AVDictionary** metadata, const VideoEdit& edit, bool container) {
    if (edit.location != VideoEdit::Location::keep) removeLocationKeys(metadata);
    if (container && edit.location == VideoEdit::Location::set) {
        const std::string value = iso6709(edit.point);
        av_dict_set(metadata, "location", value.c_str(), 0);
        av_dict_set(metadata, "com.apple.quicktime.location.ISO6709", value.c_str(), 0);
    }
    if (edit.creationTime) {
        av_dict_set(metadata, "creation_time", isoUtc(*edit.creationTime).c_str(), 0);
        if (container && av_dict_get(*metadata, "com.apple.quicktime.creationdate", nullptr, 0)) {
            av_dict_set(metadata, "com.apple.quicktime.creationdate",
                        isoLocal(*edit.creationTime, edit.utcOffset).c_str(), 0);
        }
    }
}

// Keeps the source's codec tag when the muxer knows it for the codec, as "ffmpeg -c copy" does.
void chooseCodecTag(const AVOutputFormat* format, AVCodecParameters* parameters) {
    // `known` exists only because `av_codec_get_tag2` needs somewhere to write; its value is not
    // used.
    unsigned int known = 0;
    // The tag is kept when the muxer has no tag table, when the source tag maps to the same codec,
    // or when the muxer has no tag for the codec. Otherwise zero lets the muxer choose its own
    // tag.
    const bool tagMatches =
        !format->codec_tag ||
        av_codec_get_id(format->codec_tag, parameters->codec_tag) == parameters->codec_id ||
        !av_codec_get_tag2(format->codec_tag, parameters->codec_id, &known);
    if (!tagMatches) parameters->codec_tag = 0;
}

}  // namespace

namespace {

std::optional<WriteError> remuxVideo(const fs::path& source, const fs::path& target,
                                     const VideoEdit& edit) {
    // The muxers read the location text back with strtod, which follows the locale.
    const kit::text::ThreadCLocale cNumbers;
    // The "file:" prefix makes libav treat the whole string as a local path, even when the name
    // contains a colon.
    const std::string sourceUrl = "file:" + source.string();
    AVFormatContext* rawInput = nullptr;
    if (int rc = avformat_open_input(&rawInput, sourceUrl.c_str(), nullptr, nullptr); rc < 0) {
        // A missing source is an I/O error; any other open failure means the file could not be
        // parsed.
        if (rc == AVERROR(ENOENT)) return ioError("cannot open", source, ENOENT);
        return makeError(WriteErrorCode::corruptFile,
                         "cannot read the video " + source.string() + ": " + avText(rc));
    }
    std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
    // Probing fills in codec parameters that are copied to the output streams below.
    if (int rc = avformat_find_stream_info(input.get(), nullptr); rc < 0) {
        return makeError(WriteErrorCode::corruptFile,
                         "cannot read the video " + source.string() + ": " + avText(rc));
    }

    // The container follows the original's name: the pending file's name says nothing.
    const AVOutputFormat* format =
        av_guess_format(nullptr, source.filename().string().c_str(), nullptr);
    if (!format) {
        return makeError(WriteErrorCode::unsupportedFormat,
                         "no container for " + source.filename().string());
    }
    AVFormatContext* rawOutput = nullptr;
    if (int rc = avformat_alloc_output_context2(&rawOutput, format, nullptr, nullptr); rc < 0) {
        return avError("cannot prepare", target, rc);
    }
    std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);

    // Maps input to output stream indexes, with -1 for skipped streams; input streams 0, 1
    // (skipped) and 2 become 0, -1 and 1.
    std::vector<int> streamMap(input->nb_streams, -1);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* in = input->streams[i];
        // Streams the muxer cannot describe (e.g. undecodable private data) are left out.
        if (in->codecpar->codec_id == AV_CODEC_ID_NONE) continue;
        AVStream* out = avformat_new_stream(output.get(), nullptr);
        if (!out) return avError("cannot prepare", target, AVERROR(ENOMEM));
        if (int rc = avcodec_parameters_copy(out->codecpar, in->codecpar); rc < 0) {
            return avError("cannot prepare", target, rc);
        }
        // Runs after the parameter copy, which brought the source's tag along.
        chooseCodecTag(format, out->codecpar);
        // This is only the starting time base; the muxer may change it in `avformat_write_header`,
        // which is why each packet is rescaled later.
        out->time_base = in->time_base;
        out->disposition = in->disposition;
        out->avg_frame_rate = in->avg_frame_rate;
        out->r_frame_rate = in->r_frame_rate;
        out->sample_aspect_ratio = in->sample_aspect_ratio;
        av_dict_copy(&out->metadata, in->metadata, 0);
        applyEdit(&out->metadata, edit, false);
        for (int s = 0; s < in->nb_side_data; ++s) {
            const AVPacketSideData& side = in->side_data[s];
            uint8_t* copy = av_stream_new_side_data(out, side.type, side.size);
            if (!copy) return avError("cannot prepare", target, AVERROR(ENOMEM));
            std::memcpy(copy, side.data, side.size);
        }
        streamMap[i] = out->index;
    }
    // Container tags are copied after the streams exist and are cleaned of echoes before the edit,
    // so the edit's own values are not removed.
    av_dict_copy(&output->metadata, input->metadata, 0);
    removeHeaderEchoes(&output->metadata);
    applyEdit(&output->metadata, edit, true);

    const std::string targetUrl = "file:" + target.string();
    // The target is opened only after all streams are set up, so earlier failures leave it
    // untouched by libav.
    if (int rc = avio_open(&output->pb, targetUrl.c_str(), AVIO_FLAG_WRITE); rc < 0) {
        return avError("cannot write", target, rc);
    }
    AVDictionary* options = nullptr;
    // Keeps every container key (Apple's included) instead of only the iTunes-style ones.
    av_dict_set(&options, "movflags", "use_metadata_tags", 0);
    // The muxer removes the options it uses from `options`; the remainder is freed right after the
    // call.
    const int headerRc = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (headerRc < 0) return avError("cannot write", target, headerRc);

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet) return avError("cannot write", target, AVERROR(ENOMEM));
    while (true) {
        const int rc = av_read_frame(input.get(), packet.get());
        // End of file ends the loop normally; any other read error is treated as a damaged source.
        if (rc == AVERROR_EOF) break;
        if (rc < 0) {
            return makeError(WriteErrorCode::corruptFile,
                             "cannot read the video " + source.string() + ": " + avText(rc));
        }
        const int index = packet->stream_index;
        // Packets of skipped streams are unreferenced, because `av_read_frame` hands back a
        // reference that must be released before the next read.
        if (index < 0 || index >= static_cast<int>(streamMap.size()) || streamMap[index] < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        AVStream* out = output->streams[streamMap[index]];
        // Converts timestamps and duration to the time base the muxer settled on.
        av_packet_rescale_ts(packet.get(), input->streams[index]->time_base, out->time_base);
        packet->stream_index = out->index;
        // The source byte position means nothing in the new file.
        packet->pos = -1;
        // `av_interleaved_write_frame` takes the packet's data and resets the packet, so it is
        // ready for the next read.
        if (int wrc = av_interleaved_write_frame(output.get(), packet.get()); wrc < 0) {
            return avError("cannot write", target, wrc);
        }
    }
    if (int rc = av_write_trailer(output.get()); rc < 0) return avError("cannot write", target, rc);
    // Closing explicitly reports flush errors that the deleter would ignore.
    if (int rc = avio_closep(&output->pb); rc < 0) return avError("cannot write", target, rc);
    return std::nullopt;
}

}  // namespace

std::optional<WriteError> writeEditedVideo(const fs::path& source, PendingFile& out,
                                           const VideoEdit& edit) {
    return remuxVideo(source, out.tempPath(), edit);
}

}  // namespace kit::photos::detail
