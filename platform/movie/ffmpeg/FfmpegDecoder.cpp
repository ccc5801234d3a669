/*
 * Decodes a movie file with FFmpeg into RGBA pictures and 16-bit stereo sound at 44100 Hz. Open
 * picks the best video stream and, where it can, a related audio stream with a resampler.
 * NextPicture then reads packets, sending video to the picture decoder and audio through
 * DecodeSound into a buffer that TakeSound empties. ConvertPicture turns each decoded frame into
 * top-first RGBA and times it in milliseconds from the stream's start. Close frees every FFmpeg
 * object and returns to the unopened state, and Open calls it first.
 */
#include "platform/movie/ffmpeg/FfmpegDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace dl2 {

namespace {

std::string ErrorString(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

AVCodecContext* OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    // One thread: the game's own work keeps the other cores, and decoding stays in step.
    ctx->thread_count = 1;
    // A context whose parameters cannot be copied, or that fails to open, is freed here, so
    // callers get either a ready context or null.
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

}  // namespace

FfmpegDecoder::~FfmpegDecoder() { Close(); }

void FfmpegDecoder::Close() {
    // The FFmpeg free functions here accept null, and those taking an address also null the
    // pointer; sws_ is nulled by hand. Close can therefore run on a partly opened or already
    // closed decoder.
    sws_freeContext(sws_);
    sws_ = nullptr;
    swr_free(&swr_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    av_frame_free(&soundFrame_);
    avcodec_free_context(&videoCtx_);
    avcodec_free_context(&audioCtx_);
    avformat_close_input(&format_);
    videoStream_ = audioStream_ = -1;
    endOfFile_ = false;
    havePicture_ = false;
    rgba_.clear();
    sound_.clear();
    width_ = height_ = 0;
}

bool FfmpegDecoder::Open(const std::string& path, std::string& error) {
    Close();
    // The reason goes to the game's log; FFmpeg's own chatter would only repeat it.
    av_log_set_level(AV_LOG_FATAL);
    AVDictionary* options = nullptr;
    // A movie is a local file: no playlist inside it may reach out to the network.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&format_, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        error = ErrorString(opened);
        // The pointer is cleared so that Close finds nothing to free.
        format_ = nullptr;
        return false;
    }
    // Each later failure records its reason and closes everything opened so far.
    auto fail = [&](const std::string& why) {
        error = why;
        Close();
        return false;
    };
    if (avformat_find_stream_info(format_, nullptr) < 0) return fail("no streams found");
    videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream_ < 0) return fail("no pictures in the file");
    const AVStream* video = format_->streams[videoStream_];
    const int w = video->codecpar->width, h = video->codecpar->height;
    if (w <= 0 || h <= 0 || w > kMovieMaxSide || h > kMovieMaxSide) return fail("unusable picture size");
    videoCtx_ = OpenDecoder(video);
    if (!videoCtx_) return fail("no decoder for the pictures");
    const AVRational rate = av_guess_frame_rate(format_, const_cast<AVStream*>(video), nullptr);
    // The frame length comes from the guessed rate, clamped to 5..1000 ms: 25/1 gives 40 ms, and
    // 30000/1001 gives about 33.37 ms.
    if (rate.num > 0 && rate.den > 0) frameMs_ = std::clamp(1000.0 * rate.den / rate.num, 5.0, 1000.0);
    // Picture times are measured from the stream's first timestamp, so a stream starting at a
    // non-zero timestamp still starts at 0 ms.
    startPts_ = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;

    audioStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
    if (audioStream_ >= 0) {
        audioCtx_ = OpenDecoder(format_->streams[audioStream_]);
        if (audioCtx_) {
            AVChannelLayout in = {};
            // A layout with no known order or no channels is replaced by FFmpeg's default layout
            // for its channel count, with at least 1 channel.
            if (audioCtx_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || audioCtx_->ch_layout.nb_channels <= 0)
                av_channel_layout_default(&in, std::max(1, audioCtx_->ch_layout.nb_channels));
            else
                av_channel_layout_copy(&in, &audioCtx_->ch_layout);
            AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
            // The resampler outputs interleaved signed 16-bit stereo at 44100 Hz. If it cannot be
            // set up, the sound decoder is dropped too, and the movie plays silent.
            if (swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, 44100, &in, audioCtx_->sample_fmt,
                                    audioCtx_->sample_rate, 0, nullptr) < 0 ||
                swr_init(swr_) < 0) {
                swr_free(&swr_);
                avcodec_free_context(&audioCtx_);
            }
            av_channel_layout_uninit(&in);
        }
        // A movie whose sound cannot be decoded still shows its pictures.
        if (!audioCtx_) audioStream_ = -1;
    }
    frame_ = av_frame_alloc();
    soundFrame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !soundFrame_ || !packet_) return fail("out of memory");
    return true;
}

bool FfmpegDecoder::ConvertPicture() {
    const int w = frame_->width, h = frame_->height;
    if (w <= 0 || h <= 0 || w > kMovieMaxSide || h > kMovieMaxSide) return false;
    sws_ = sws_getCachedContext(sws_, w, h, static_cast<AVPixelFormat>(frame_->format), w, h,
                                AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return false;
    // The scaler writes whole vector registers, past the end of a row and of the picture (seen
    // with damaged movies): it gets padded rows, and the picture is copied out of them.
    const int stride = (w * 4 + 63) & ~63;
    scratch_.resize(static_cast<size_t>(stride) * (h + 1) + 64);
    uint8_t* planes[4] = {scratch_.data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    if (sws_scale(sws_, frame_->data, frame_->linesize, 0, h, planes, strides) != h) return false;
    rgba_.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba_.data() + static_cast<size_t>(y) * w * 4, scratch_.data() + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(w) * 4);
    width_ = w;
    height_ = h;
    const AVStream* video = format_->streams[videoStream_];
    const int64_t pts = frame_->best_effort_timestamp;
    // With a timestamp, the time is (pts - start) x time base in ms; for example, 3600 ticks of
    // 1/90000 s is 40 ms. Without a timestamp, it is the previous time plus one frame length, once
    // a picture has been timed.
    if (pts != AV_NOPTS_VALUE)
        pictureMs_ = static_cast<double>(pts - startPts_) * av_q2d(video->time_base) * 1000.0;
    else if (havePicture_)
        pictureMs_ += frameMs_;
    // A non-finite result is replaced with 0.
    if (!std::isfinite(pictureMs_)) pictureMs_ = 0;
    havePicture_ = true;
    return true;
}

void FfmpegDecoder::DecodeSound(const AVPacket* packet) {
    if (!audioCtx_ || avcodec_send_packet(audioCtx_, packet) < 0) return;
    while (avcodec_receive_frame(audioCtx_, soundFrame_) == 0) {
        // An upper bound on the output frames for this input; out holds two samples per frame.
        const int room = swr_get_out_samples(swr_, soundFrame_->nb_samples);
        if (room > 0) {
            std::vector<int16_t> out(static_cast<size_t>(room) * 2);
            uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
            const int got = swr_convert(swr_, planes, room, const_cast<const uint8_t**>(soundFrame_->extended_data),
                                        soundFrame_->nb_samples);
            if (got > 0) sound_.insert(sound_.end(), out.begin(), out.begin() + got * 2);
        }
        av_frame_unref(soundFrame_);
    }
    // Only the newest kMovieMaxSoundFrames frames, 10 s, are kept when nobody takes the sound; the
    // oldest are dropped.
    if (sound_.size() > kMovieMaxSoundFrames * 2)
        sound_.erase(sound_.begin(), sound_.begin() + static_cast<long>(sound_.size() - kMovieMaxSoundFrames * 2));
}

bool FfmpegDecoder::NextPicture() {
    if (!format_) return false;
    // Only packets actually read count towards the limit; draining after the end of the file does
    // not.
    for (int packets = 0; packets < kMovieMaxPacketsPerPicture;) {
        const int received = avcodec_receive_frame(videoCtx_, frame_);
        if (received == 0) {
            const bool ok = ConvertPicture();
            av_frame_unref(frame_);
            if (ok) return true;
            continue;  // a picture that cannot be converted is skipped
        }
        // Any answer other than a request for more input, or a request for more after the end of
        // the file, ends the movie.
        if (received != AVERROR(EAGAIN) || endOfFile_) return false;
        const int read = av_read_frame(format_, packet_);
        if (read < 0) {
            // End of the file (or a read error): drain what the decoders still hold.
            endOfFile_ = true;
            // A null packet puts the decoder into draining mode, so the frames it still holds come
            // out of later receive calls.
            avcodec_send_packet(videoCtx_, nullptr);
            DecodeSound(nullptr);
            continue;
        }
        ++packets;
        if (packet_->stream_index == videoStream_)
            avcodec_send_packet(videoCtx_, packet_);  // a damaged packet is dropped
        else if (packet_->stream_index == audioStream_)
            DecodeSound(packet_);
        av_packet_unref(packet_);
    }
    return false;
}

std::vector<int16_t> FfmpegDecoder::TakeSound() {
    std::vector<int16_t> out;
    // The swap leaves sound_ empty, so each sample is handed out only once.
    out.swap(sound_);
    return out;
}

}  // namespace dl2

extern "C" __attribute__((visibility("default"))) dl2::IMovieCodec* dl2_create_movie_codec(int version) {
    // A version mismatch, or a failed allocation with nothrow new, gives null, which the loader
    // reports as a module for another version.
    if (version != dl2::kMovieCodecVersion) return nullptr;
    return new (std::nothrow) dl2::FfmpegDecoder();
}
