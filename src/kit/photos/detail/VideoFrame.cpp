/*
 * Decodes the file's best video stream until a frame at or after the stream's start comes out, and
 * returns it as an RGB image. Decoder owns every FFmpeg object, so each early return frees
 * whatever was set up so far. videoPosterFrame opens the container and codec and reads the
 * display-matrix rotation. It then feeds packets of the chosen stream to the decoder, asks take()
 * for a frame after each one, and finally drains the decoder. toImage converts one frame and
 * corrects non-square pixels.
 */
#include "kit/photos/detail/VideoFrame.h"

#include <QTransform>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace kit::photos::detail {
namespace {

// Owns the demuxer, decoder, packet and frame. The FFmpeg free functions accept null, so the
// destructor works however far setup got.
struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();

    ~Decoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

QImage toImage(const AVFrame* frame) {
    QImage image(frame->width, frame->height, QImage::Format_RGB888);
    if (image.isNull()) return {};
    SwsContext* sws = sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return {};
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    // The image's own row stride, padding included, lets swscale write packed RGB straight into
    // the QImage's buffer through the first plane alone.
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    const AVRational sar = frame->sample_aspect_ratio;
    // Non-square pixels change the width while the height stays. For example, 720×480 with a
    // sample aspect ratio of 32:27 gives lround(720 × 1.185) = 853 columns. An unknown ratio (0 in
    // either part) or 1:1 keeps the decoded size.
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
        const int width = std::max(1, int(std::lround(frame->width * av_q2d(sar))));
        image = image.scaled(width, frame->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

}  // namespace

std::optional<QImage> videoPosterFrame(const std::filesystem::path& file) {
    Decoder d;
    if (!d.packet || !d.frame) return std::nullopt;
    if (avformat_open_input(&d.format, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
    if (avformat_find_stream_info(d.format, nullptr) < 0) return std::nullopt;
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return std::nullopt;
    AVStream* stream = d.format->streams[index];
    d.codec = avcodec_alloc_context3(codec);
    if (!d.codec || avcodec_parameters_to_context(d.codec, stream->codecpar) < 0 ||
        avcodec_open2(d.codec, codec, nullptr) < 0) {
        return std::nullopt;
    }
    double rotation = 0;
    if (const auto* matrix = reinterpret_cast<const int32_t*>(
            av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
        // The display matrix gives counter-clockwise degrees, while QTransform::rotate turns
        // clockwise on screen, hence the minus sign. A degenerate matrix yields NaN, which is
        // treated as no rotation.
        rotation = -av_display_rotation_get(matrix);
        if (std::isnan(rotation)) rotation = 0;
    }

    const auto take = [&]() -> std::optional<QImage> {
        while (avcodec_receive_frame(d.codec, d.frame) == 0) {
            // A frame without any timestamp is kept. A stream without a start time uses 0 as the
            // threshold.
            const int64_t pts = d.frame->best_effort_timestamp;
            // Frames before 0 s belong to an edit list's lead-in, not to the video.
            if (pts != AV_NOPTS_VALUE &&
                pts < (stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time)) {
                av_frame_unref(d.frame);
                continue;
            }
            QImage image = toImage(d.frame);
            av_frame_unref(d.frame);
            // A frame that fails to convert ends this take with nothing, and reading goes on with
            // the next packet.
            if (image.isNull()) return std::nullopt;
            // A rotation of -90 gives 90 and rotates the image. A rotation of 360 or -0.2 gives
            // about 0 and leaves the image as decoded.
            if (std::fmod(std::abs(rotation), 360.0) > 0.5) {
                image = image.transformed(QTransform().rotate(rotation));
            }
            return image;
        }
        return std::nullopt;
    };
    while (av_read_frame(d.format, d.packet) >= 0) {
        const bool ours = d.packet->stream_index == index;
        // Packets of other streams are only released. The send result is not checked, so a
        // rejected packet simply yields no frame.
        if (ours) avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
        if (ours) {
            if (auto image = take()) return image;
        }
    }
    // A null packet puts the decoder into draining, so frames it held back still come out: delayed
    // or reordered ones, or every frame of a very short file.
    avcodec_send_packet(d.codec, nullptr);
    return take();
}

}  // namespace kit::photos::detail
