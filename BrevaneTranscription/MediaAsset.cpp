/*
 * Opens a media file with FFmpeg, proves that its audio decodes, and only then reports a length.
 * The steps run in order: container, stream info, best audio stream, decoder, trial decode. Each
 * failing step throws an AudioConversionError whose reason names the stage reached. The FFmpeg
 * objects sit in unique_ptrs with the deleters below, so every throw releases them.
 */
#include "MediaAsset.h"

#include "AudioConversionError.h"
#include "AudioConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <memory>

namespace {

struct FormatContextCloser
{
    // FFmpeg's free functions take the address of the pointer and null it; here that is just the
    // local parameter.
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecContextFreer
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};

QString errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// Rejects NaN, infinity, zero and negative values, so 0.0 can stand for "not known".
bool isUsableDuration(double seconds)
{
    return std::isfinite(seconds) && seconds > 0.0;
}

// Decodes packets of the audio track until the first frame comes out: a file whose audio cannot produce one
// frame is no recording, whatever its header says.
bool decodesAFrame(AVFormatContext *format, AVCodecContext *codec, int streamIndex)
{
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return false;
    // Enough packets to get past a damaged start, few enough to stay quick on any file.
    for (int packets = 0; packets < 500 && av_read_frame(format, packet.get()) >= 0; ++packets) {
        // Read before the unref below, which resets stream_index.
        const bool ours = packet->stream_index == streamIndex;
        if (ours)
            avcodec_send_packet(codec, packet.get());
        // av_read_frame hands over a new reference each time, so packets of other streams are
        // released too.
        av_packet_unref(packet.get());
        if (ours && avcodec_receive_frame(codec, frame.get()) >= 0 && frame->nb_samples > 0)
            return true;
    }
    // A null packet starts draining: decoders with delay may hold back the first frame of a very
    // short file until then.
    avcodec_send_packet(codec, nullptr);
    return avcodec_receive_frame(codec, frame.get()) >= 0 && frame->nb_samples > 0;
}

} // namespace

double MediaAsset::loadDurationSeconds(const QString &path)
{
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext *opened = nullptr;
    int result = avformat_open_input(&opened, path.toUtf8().constData(), nullptr, nullptr);
    if (result < 0)
        throw AudioConversionError(AudioConversionError::Reason::Unreadable, path, errorText(result));
    // Ownership starts only here because avformat_open_input frees the context itself when it
    // fails.
    const std::unique_ptr<AVFormatContext, FormatContextCloser> format(opened);
    result = avformat_find_stream_info(format.get(), nullptr);
    if (result < 0)
        throw AudioConversionError(AudioConversionError::Reason::Unreadable, path, errorText(result));

    const AVCodec *decoder = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (streamIndex == AVERROR_STREAM_NOT_FOUND)
        throw AudioConversionError(AudioConversionError::Reason::NoAudioTrack, path, QStringLiteral("no audio stream"));
    if (streamIndex < 0 || !decoder) {
        throw AudioConversionError(AudioConversionError::Reason::Undecodable, path,
                                   errorText(streamIndex < 0 ? streamIndex : AVERROR_DECODER_NOT_FOUND));
    }
    const AVStream *stream = format->streams[streamIndex];
    const std::unique_ptr<AVCodecContext, CodecContextFreer> codec(avcodec_alloc_context3(decoder));
    // A failed allocation becomes ENOMEM, so one check below covers all three setup steps.
    result = codec ? avcodec_parameters_to_context(codec.get(), stream->codecpar) : AVERROR(ENOMEM);
    if (result >= 0)
        result = avcodec_open2(codec.get(), decoder, nullptr);
    if (result < 0)
        throw AudioConversionError(AudioConversionError::Reason::Undecodable, path, errorText(result));

    // Container durations count in AV_TIME_BASE units, microseconds: 2500000 gives 2.5 s. The
    // track counts in its own time base: 441000 ticks of 1/44100 s give 10 s.
    double seconds = format->duration != AV_NOPTS_VALUE ? double(format->duration) / AV_TIME_BASE : 0.0;
    if (!isUsableDuration(seconds) && stream->duration != AV_NOPTS_VALUE)
        seconds = double(stream->duration) * av_q2d(stream->time_base);

    // Runs even when the header gave a good duration, since that proves nothing about the audio.
    // It moves the read position, so the fallback below starts afresh from the path.
    if (!decodesAFrame(format.get(), codec.get(), streamIndex)) {
        throw AudioConversionError(AudioConversionError::Reason::Undecodable, path,
                                   QStringLiteral("no audio frame could be decoded"));
    }
    if (isUsableDuration(seconds))
        return seconds;
    // Neither the container nor the track says how long it is (a raw stream, say): count what decodes.
    const std::vector<float> samples = AudioConverter().convert(path);
    // The cast keeps fractions of a second: at a rate of 16000, 24000 samples would give 1.5.
    return double(samples.size()) / AudioConverter::sampleRate;
}
