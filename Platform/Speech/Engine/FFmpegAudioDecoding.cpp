/*
 * Decodes a file's best audio stream with FFmpeg into mono 16-bit samples at kSpeechSampleRate.
 * Packets are read from the container, and those of the chosen stream go to the decoder. Each
 * frame the decoder yields passes through one resampler, which mixes the channels down, changes
 * the rate and appends to one growing vector. At the end the decoder and then the resampler are
 * flushed, so no tail is lost. Every FFmpeg object is held by a unique_ptr with a deleter, so each
 * early return frees what was made.
 */
#include "Platform/Speech/Engine/SpeechEngineParts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <mutex>

namespace platform::speechengine {
namespace {

// Each FFmpeg free call takes a pointer to the pointer, so the deleter hands it the address of its
// own copy.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// A result with succeeded left false and only the reason set.
DecodedAudio failure(std::string error) {
    DecodedAudio audio;
    audio.error = std::move(error);
    return audio;
}

// Converts one decoded frame (or, with none, what the resampler still holds)
// and appends it to `samples`.
bool appendConverted(SwrContext* resampler, const AVFrame* frame, std::vector<std::int16_t>& samples) {
    // With no frame, zero input and null data ask swr_convert to give out only what it still holds
    // back.
    const int inputCount = frame != nullptr ? frame->nb_samples : 0;
    // An upper bound on the output for this input plus what the resampler buffers. For example,
    // 1024 input samples at 48 kHz give a bound of about a third of that, plus the buffered
    // samples.
    const int capacity = swr_get_out_samples(resampler, inputCount);
    if (capacity < 0) {
        return false;
    }
    if (capacity == 0) {
        return true;
    }
    const std::size_t start = samples.size();
    // The vector is grown to the bound and the resampler writes straight into its tail. Mono S16
    // has a single plane, so one output pointer is enough.
    samples.resize(start + static_cast<std::size_t>(capacity));
    auto* output = reinterpret_cast<std::uint8_t*>(samples.data() + start);
    const int converted = swr_convert(
        resampler, &output, capacity,
        frame != nullptr ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, inputCount);
    if (converted < 0) {
        // A failed conversion leaves the samples as they were before this call.
        samples.resize(start);
        return false;
    }
    // Shrunk to what was actually written, which may be less than the bound.
    samples.resize(start + static_cast<std::size_t>(converted));
    return true;
}

}  // namespace

DecodedAudio decodeSpeechAudio(const std::string& path, const std::atomic<bool>& cancelled) {
    static std::once_flag quiet;
    // The libraries would otherwise print every oddity of a file on stderr.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    // Owned by the unique_ptr only after the open succeeds.
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
        return failure("The file cannot be opened as audio or video.");
    }
    const std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        return failure("The file's streams cannot be read.");
    }
    const AVCodec* codec = nullptr;
    // Lets FFmpeg pick the audio stream and its decoder. The two -1 arguments ask for no
    // particular stream and no related stream.
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || codec == nullptr) {
        return failure("The file holds no audio that can be decoded.");
    }
    const std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return failure("The file's audio cannot be decoded.");
    }
    // Files that give only a channel count get the standard layout for that count, so the
    // resampler knows how to mix the channels down to mono.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&decoder->ch_layout, decoder->ch_layout.nb_channels);
    }
    SwrContext* made = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // A zero rate or channel count is turned away before the resampler is built from it.
    if (decoder->sample_rate <= 0 || decoder->ch_layout.nb_channels <= 0 ||
        swr_alloc_set_opts2(&made, &mono, AV_SAMPLE_FMT_S16, kSpeechSampleRate, &decoder->ch_layout,
                            decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0) {
        return failure("The file's audio format is not supported.");
    }
    const std::unique_ptr<SwrContext, ResamplerFreer> resampler(made);
    if (swr_init(resampler.get()) < 0) {
        return failure("The file's audio format is not supported.");
    }

    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) {
        return failure("Out of memory.");
    }
    DecodedAudio audio;
    bool broken = false;
    // Takes every frame the decoder has ready; false once it is drained.
    const auto receive = [&] {
        while (!broken) {
            const int status = avcodec_receive_frame(decoder.get(), frame.get());
            // EAGAIN means the decoder wants another packet. EOF means it is fully drained after
            // the flush.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
                return;
            }
            // A decode or conversion error sets broken, which also ends the reading loop below.
            if (status < 0 || !appendConverted(resampler.get(), frame.get(), audio.samples)) {
                broken = true;
                return;
            }
            // Released before the frame is filled again.
            av_frame_unref(frame.get());
        }
    };
    // A read error ends the loop just as the end of the file does, and what was decoded so far is
    // kept. Cancellation is checked once per packet.
    while (!broken && av_read_frame(format.get(), packet.get()) >= 0) {
        if (cancelled.load()) {
            return failure("Stopped.");
        }
        // Packets of other streams are only released.
        if (packet->stream_index == stream) {
            // A damaged packet is skipped, as players do; the rest still counts.
            if (avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
                receive();
            }
        }
        // Every packet is released before the next read, whichever stream it came from.
        av_packet_unref(packet.get());
    }
    // An empty packet puts the decoder into draining mode, so the frames it still holds come out.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    // A null frame flushes the samples the resampler holds back.
    if (broken || !appendConverted(resampler.get(), nullptr, audio.samples)) {
        return failure("The file's audio cannot be decoded.");
    }
    // A stream that decodes without error but yields no sample still fails.
    if (audio.samples.empty()) {
        return failure("The file holds no audio that can be decoded.");
    }
    audio.succeeded = true;
    return audio;
}

}  // namespace platform::speechengine
