/*
 * Decodes the best audio stream of a media file with FFmpeg and resamples it to mono floats at the
 * converter's rate. Each conversion opens the file, feeds packets to the decoder, passes the
 * frames to the resampler and appends its output to one growing sample list. At the end the
 * decoder is drained before the resampler, since the decoder's last frames still have to pass
 * through it. FFmpeg objects are held in smart pointers, so a thrown AudioConversionError at any
 * stage releases them.
 */
#include "AudioConverter.h"

#include "AudioConversionError.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>

namespace {

// The FFmpeg release functions take a pointer to the pointer and null it; here that is the local
// parameter, which is why its address can be passed.
struct FormatContextCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecContextFreer
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct ResamplerFreer
{
    void operator()(SwrContext *context) const { swr_free(&context); }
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

// The state of one conversion. It is good for a single run, which moves the samples out at the
// end.
class Conversion
{
public:
    Conversion(const QString &path, bool debugOutput)
        : m_path(path)
        , m_debugOutput(debugOutput)
    { }

    std::vector<float> run()
    {
        open();
        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
        if (!packet || !frame)
            fail(AudioConversionError::Reason::Undecodable, AVERROR(ENOMEM));

        int result = 0;
        while ((result = av_read_frame(m_format.get(), packet.get())) >= 0) {
            if (packet->stream_index == m_streamIndex) {
                // Frames are collected after every packet, because a decoder may refuse more input
                // while its output is waiting.
                const int sent = avcodec_send_packet(m_codec.get(), packet.get());
                // A damaged packet is skipped; the rest of the file still decodes.
                if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                    fail(AudioConversionError::Reason::Undecodable, sent);
                receiveFrames(frame.get());
            }
            // av_read_frame hands over a new reference each time, so packets of other streams must
            // be released as well.
            av_packet_unref(packet.get());
        }
        // A read error after some audio was decoded counts as the end of the file, and what was
        // decoded is kept. Only an error with nothing to show for it fails.
        if (result != AVERROR_EOF && m_samples.empty())
            fail(AudioConversionError::Reason::Undecodable, result);

        // Flush the decoder, then the resampler: both hold back the file's last samples.
        avcodec_send_packet(m_codec.get(), nullptr);
        // The null packet puts the decoder into draining mode, so this call runs until it reports
        // the end.
        receiveFrames(frame.get());
        resample(nullptr, 0);

        // Lossy decoding and resampling can overshoot full scale slightly, and the result is
        // promised to lie within ±1.
        for (float &sample : m_samples)
            sample = std::clamp(sample, -1.0f, 1.0f);
        if (m_debugOutput)
            qDebug() << "decoded" << m_samples.size() << "samples from" << m_path;
        // A member is not moved implicitly on return; without std::move the whole recording would
        // be copied.
        return std::move(m_samples);
    }

private:
    [[noreturn]] void fail(AudioConversionError::Reason reason, int code) const
    {
        throw AudioConversionError(reason, m_path, errorText(code));
    }

    void open()
    {
        AVFormatContext *format = nullptr;
        int result = avformat_open_input(&format, m_path.toUtf8().constData(), nullptr, nullptr);
        if (result < 0)
            fail(AudioConversionError::Reason::Unreadable, result);
        // avformat_open_input frees the context itself on failure, so ownership is taken only
        // after success.
        m_format.reset(format);
        result = avformat_find_stream_info(m_format.get(), nullptr);
        if (result < 0)
            fail(AudioConversionError::Reason::Unreadable, result);

        const AVCodec *decoder = nullptr;
        // The result is a stream index or a negative error. A file without audio is told apart
        // from one whose audio has no decoder, because the two are reported with different
        // reasons.
        m_streamIndex = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (m_streamIndex == AVERROR_STREAM_NOT_FOUND)
            throw AudioConversionError(AudioConversionError::Reason::NoAudioTrack, m_path,
                                       QStringLiteral("no audio stream"));
        if (m_streamIndex < 0 || !decoder)
            fail(AudioConversionError::Reason::Undecodable,
                 m_streamIndex < 0 ? m_streamIndex : AVERROR_DECODER_NOT_FOUND);

        m_codec.reset(avcodec_alloc_context3(decoder));
        if (!m_codec)
            fail(AudioConversionError::Reason::Undecodable, AVERROR(ENOMEM));
        const AVStream *stream = m_format->streams[m_streamIndex];
        // The decoder needs the stream's parameters, such as codec setup data and sample rate,
        // before it is opened.
        result = avcodec_parameters_to_context(m_codec.get(), stream->codecpar);
        if (result >= 0)
            result = avcodec_open2(m_codec.get(), decoder, nullptr);
        if (result < 0)
            fail(AudioConversionError::Reason::Undecodable, result);

        // The container's duration is only a hint for the first allocation; the decoded count is the length.
        if (m_format->duration > 0) {
            // The duration is in AV_TIME_BASE units, microseconds. Ten seconds reserves about
            // 161,600 + 4,096 samples; the six-hour cap keeps a wildly wrong duration from
            // requesting a huge block.
            const double seconds = double(m_format->duration) / AV_TIME_BASE;
            m_samples.reserve(size_t(std::min(seconds, 6.0 * 3600.0) * AudioConverter::sampleRate * 1.01) + 4096);
        }
    }

    // Waits for the first decoded frame, whose format, rate and layout describe the actual decoder
    // output. Later calls return at once.
    void ensureResampler(const AVFrame *frame)
    {
        if (m_resampler)
            return;
        AVChannelLayout input {};
        // Some files give only a channel count. The default layout for that count then tells the
        // resampler how to mix down to mono, with at least one channel assumed.
        if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&input, &frame->ch_layout);
        else
            av_channel_layout_default(&input, std::max(1, frame->ch_layout.nb_channels));
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *resampler = nullptr;
        const int result = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, AudioConverter::sampleRate, &input,
                                               AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        // Released before the result is checked, so that the failure path does not leak it.
        av_channel_layout_uninit(&input);
        if (result < 0)
            fail(AudioConversionError::Reason::Undecodable, result);
        m_resampler.reset(resampler);
        const int initialised = swr_init(m_resampler.get());
        if (initialised < 0)
            fail(AudioConversionError::Reason::Undecodable, initialised);
    }

    void receiveFrames(AVFrame *frame)
    {
        while (true) {
            const int result = avcodec_receive_frame(m_codec.get(), frame);
            // EAGAIN means the decoder wants another packet, and EOF that draining is complete;
            // both end this round normally.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            if (result == AVERROR_INVALIDDATA)
                continue;
            if (result < 0)
                fail(AudioConversionError::Reason::Undecodable, result);
            ensureResampler(frame);
            // extended_data reaches all planes, whereas the frame's fixed data array holds only
            // eight, too few for planar audio with more channels.
            resample(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame);
        }
    }

    // Appends converted samples to the list; a null input flushes what the resampler still holds.
    // If no frame was ever decoded there is no resampler, and a flush does nothing.
    void resample(const uint8_t **input, int inputCount)
    {
        if (!m_resampler)
            return;
        while (true) {
            // An upper bound that includes samples buffered from earlier calls. The list grows by
            // this much, is written in place and is then cut to the count actually produced.
            const int capacity = swr_get_out_samples(m_resampler.get(), inputCount);
            if (capacity <= 0)
                return;
            const size_t offset = m_samples.size();
            m_samples.resize(offset + size_t(capacity));
            // Taken after the resize, which may have moved the storage.
            uint8_t *output = reinterpret_cast<uint8_t *>(m_samples.data() + offset);
            const int produced = swr_convert(m_resampler.get(), &output, capacity, input, inputCount);
            if (produced < 0) {
                m_samples.resize(offset);
                fail(AudioConversionError::Reason::Undecodable, produced);
            }
            m_samples.resize(offset + size_t(produced));
            // With input, one call consumes it all; a flush repeats until the resampler is empty.
            if (input || produced == 0)
                return;
        }
    }

    QString m_path;
    bool m_debugOutput;
    std::unique_ptr<AVFormatContext, FormatContextCloser> m_format;
    std::unique_ptr<AVCodecContext, CodecContextFreer> m_codec;
    std::unique_ptr<SwrContext, ResamplerFreer> m_resampler;
    int m_streamIndex = -1;
    std::vector<float> m_samples;
};

} // namespace

AudioConverter::AudioConverter(bool debugOutput)
    : m_debugOutput(debugOutput)
{ }

std::vector<float> AudioConverter::convert(const QString &path) const
{
    // The log level is global to the process, so this quiets FFmpeg for its other users too. With
    // debug output on, the level is left alone.
    if (!m_debugOutput)
        av_log_set_level(AV_LOG_ERROR);
    return Conversion(path, m_debugOutput).run();
}
