// The intro movie: the logo arriving out of a star field, with a whoosh and a boom. Frames and
// sound are made here and encoded by the ffmpeg program into an AVI (MPEG-4 part 2 and MP2).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "contentgen.h"

// Passed to posix_spawnp below, so ffmpeg runs with the generator's own environment unchanged.
extern char** environ;

namespace cg {

namespace {

// The size of the game window as it opens, so the picture fills it undistorted.
constexpr int kWidth = 684, kHeight = 556, kFps = 25;
// With kFps this gives 100 frames (4 × 25), and with kRate 176400 audio samples per channel, so
// both streams end together.
constexpr float kSeconds = 4.0f;
// Frames and soundtrack both key off this time: the logo's growth ends here, the whoosh peaks
// here, and the flash, lens streak, boom and ring all start here.
constexpr float kArrive = 2.0f;  // the logo reaches full size
constexpr int kRate = 44100;
constexpr float kPi = 3.14159265358979f;

// A star in camera space: x and y are divided by z when projected, so smaller z means nearer and
// farther from the centre; tint blends between two star colours.
struct Star {
  float x, y, z;
  float tint;
};

// Cubic ease-out on a clamped input: u = 0.5 gives 1 − 0.125 = 0.875, and any u ≥ 1 stays at 1, so
// the logo holds still after kArrive.
float easeOut(float u) {
  u = clamp01(u);
  return 1 - (1 - u) * (1 - u) * (1 - u);
}

// Adds a soft dot of light at a sub-pixel position.
void dot(Image& img, float x, float y, float radius, Rgb c) {
  // The box reaches one pixel past the radius, and each pixel is measured from its centre (px +
  // 0.5) to the sub-pixel position.
  int x0 = int(std::floor(x - radius - 1)), x1 = int(std::ceil(x + radius + 1));
  int y0 = int(std::floor(y - radius - 1)), y1 = int(std::ceil(y + radius + 1));
  for (int py = std::max(0, y0); py <= std::min(img.h - 1, y1); ++py)
    for (int px = std::max(0, x0); px <= std::min(img.w - 1, x1); ++px) {
      float d = std::hypot(px + 0.5f - x, py + 0.5f - y);
      // Full strength within half the radius, then a linear fall squared for a soft edge: with
      // radius 1 the value is 1 up to d = 0.5 and reaches 0 at d = 2.25.
      float a = clamp01(1 - (d - radius * 0.5f) / (radius + 0.75f));
      // Added, not blended, so overlapping dots build up past 1; nothing is clamped until
      // makeMovie turns pixels into bytes.
      if (a > 0) img.at(px, py) = img.at(px, py) + c * (a * a);
    }
}

// A streak from the star's previous place to its new one.
void streak(Image& img, float x0, float y0, float x1, float y1, float radius, Rgb c) {
  float len = std::hypot(x1 - x0, y1 - y0);
  // One dot per pixel of length, at least one, so the loop draws steps + 1 dots; each is dimmed by
  // 1/sqrt(steps) and fades toward the old end (0.25 there, 1 at the new position), e.g. a
  // 16-pixel streak draws 17 dots at a quarter strength.
  int steps = std::max(1, int(len));
  for (int i = 0; i <= steps; ++i) {
    float t = float(i) / steps;
    dot(img, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, radius, c * (0.25f + 0.75f * t) * (1.f / std::sqrt(float(steps))));
  }
}

// Bilinear sample with texel centres at (i + 0.5) / size; the clamp to size − 1.001 keeps ix + 1
// and iy + 1 inside the image at the far edges.
Rgb sampleClamped(const Image& img, float u, float v) {
  float x = std::clamp(u * img.w - 0.5f, 0.f, img.w - 1.001f), y = std::clamp(v * img.h - 0.5f, 0.f, img.h - 1.001f);
  int ix = int(x), iy = int(y);
  float fx = x - ix, fy = y - iy;
  Rgb a = mix(img.at(ix, iy), img.at(ix + 1, iy), fx);
  Rgb b = mix(img.at(ix, iy + 1), img.at(ix + 1, iy + 1), fx);
  return mix(a, b, fy);
}

std::vector<Image> frames() {
  const Image logo = introLogo();
  Rng rng("intro-stars");
  std::vector<Star> stars(500);
  // Initial depths spread over 0.05..1 so the first frame already shows stars at every distance; x
  // spans ±1.6 against ±1 for y.
  for (Star& s : stars) s = {float(rng.range(-1.6, 1.6)), float(rng.range(-1, 1)), float(rng.range(0.05, 1.0)), float(rng.uniform())};
  // Focal length in pixels: a star at x = 1, z = 0.5 projects 600 px right of centre, off the
  // frame.
  const float focal = 300;
  std::vector<Image> out;
  const int count = int(kSeconds * kFps);
  for (int f = 0; f < count; ++f) {
    float t = float(f) / kFps, dt = 1.f / kFps;
    Image img(kWidth, kHeight, {0.004f, 0.006f, 0.02f});
    // Stars rush past, slowing as the logo arrives.
    float speed = 1.1f * std::exp(-t * 1.1f) + 0.06f;
    for (Star& s : stars) {
      float zOld = s.z;
      s.z -= speed * dt;
      // A star past the near limit is reborn at depth 1 and skipped this frame, since its old and
      // new projections would be unrelated and draw a streak across the screen.
      if (s.z <= 0.03f) {
        s = {float(rng.range(-1.6, 1.6)), float(rng.range(-1, 1)), 1.0f, float(rng.uniform())};
        continue;
      }
      // Projected before and after this frame's move; because position scales with 1/z, the streak
      // lengthens as the star nears.
      float xo = kWidth / 2 + s.x / zOld * focal, yo = kHeight / 2 + s.y / zOld * focal;
      float xn = kWidth / 2 + s.x / s.z * focal, yn = kHeight / 2 + s.y / s.z * focal;
      // Far stars (z = 1) get 0.28, and brightness grows to 1.4 at z ≤ 0.2.
      float bright = clamp01(1.2f - s.z) * 1.4f;
      Rgb c = mix(Rgb{0.7f, 0.8f, 1.f}, Rgb{1.f, 0.85f, 0.6f}, s.tint) * bright;
      streak(img, xo, yo, xn, yn, 0.6f + 0.8f * (1 - s.z), c);
    }
    // The logo flies in from the depth and settles.
    float u = easeOut(t / kArrive);
    // Scale runs from 4% to full size; alpha reaches 1 at two thirds of kArrive (about 1.33 s),
    // and its square root makes it rise fast at first.
    float scale = 0.04f + 0.96f * u;
    float alpha = std::sqrt(clamp01(t / kArrive * 1.5f));
    float lw = logo.w * scale, lh = logo.h * scale;
    // Centred, but starting 10 px higher and settling into the centre as u reaches 1.
    float lx = (kWidth - lw) / 2, ly = (kHeight - lh) / 2 - 10 * (1 - u);
    for (int y = std::max(0, int(ly)); y < std::min(kHeight, int(ly + lh) + 1); ++y)
      for (int x = std::max(0, int(lx)); x < std::min(kWidth, int(lx + lw) + 1); ++x) {
        float su = (x + 0.5f - lx) / lw, sv = (y + 0.5f - ly) / lh;
        // The integer loop bounds can include a pixel just past the logo's edge; those pixels are
        // skipped.
        if (su < 0 || su > 1 || sv < 0 || sv > 1) continue;
        // The logo is added rather than blended, so its black background leaves the stars behind
        // it visible.
        img.at(x, y) = img.at(x, y) + sampleClamped(logo, su, sv) * alpha;
      }
    // A flash and a lens streak when it arrives.
    if (t >= kArrive) {
      // A full-frame flash of 0.7 at arrival, decaying by e^−7 per second (about 0.17 after 0.2
      // s).
      float flash = 0.7f * std::exp(-(t - kArrive) * 7);
      for (int y = 0; y < kHeight; ++y) {
        // A horizontal line about 3 px thick, 44 px below centre, fading as e^−3t; it depends only
        // on y, so it is worked out once per row and shaped across by a 220 px Gaussian.
        float line = std::exp(-std::pow((y - kHeight / 2.f - 44) / 3.f, 2.f)) * 2.2f * std::exp(-(t - kArrive) * 3);
        for (int x = 0; x < kWidth; ++x) {
          float across = std::exp(-std::pow((x - kWidth / 2.f) / 220.f, 2.f));
          img.at(x, y) = img.at(x, y) + Rgb{0.6f, 0.8f, 1.f} * (flash + line * across);
        }
      }
    }
    // Fades in from 0.2 at t = 0 to full at 0.16 s and out over the last 0.5 s; the last frame (t
    // = 3.96) keeps 8%.
    float fade = clamp01((kSeconds - t) / 0.5f) * clamp01(t / 0.2f + 0.2f);
    for (Rgb& p : img.px) p = p * fade;
    out.push_back(std::move(img));
  }
  return out;
}

// Stereo 16-bit: a whoosh rising to the arrival, a boom and a bright ring after it.
std::string soundtrack() {
  const size_t n = size_t(kSeconds * kRate);
  std::vector<float> l(n), r(n);
  // A 32-bit xorshift generator (shifts 13, 17, 5); rnd maps its low 24 bits to [−1, 1).
  uint32_t noise = 0x2545F491u;
  auto rnd = [&noise] {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return (noise & 0xFFFFFF) / float(0x800000) - 1.f;
  };
  // State of two band-pass filters, one per channel, kept across samples; each channel draws its
  // own noise, so the whoosh is wide in stereo.
  float lowL = 0, bandL = 0, lowR = 0, bandR = 0, boomPhase = 0;
  for (size_t i = 0; i < n; ++i) {
    float t = float(i) / kRate;
    // Whoosh: noise through a band-pass whose centre rises with the logo's approach.
    float cutoff = 200 * std::pow(20.f, clamp01(t / kArrive));
    // Filter coefficient 2·sin(π·fc/rate), with fc capped at 0.2 × rate (8820 Hz) to keep this
    // filter form stable; at 4000 Hz it is about 0.56.
    float f = 2 * std::sin(kPi * std::min(cutoff, kRate * 0.2f) / kRate);
    // The swell rises quadratically to 1 at arrival, then dies as e^−9 per second.
    float swell = t < kArrive ? std::pow(t / kArrive, 2.f) : std::exp(-(t - kArrive) * 9);
    float inL = rnd(), inR = rnd();
    // Low is updated from the previous band value before band is updated; band is the output mixed
    // below.
    lowL += f * bandL;
    bandL += f * (inL - lowL - 0.5f * bandL);
    lowR += f * bandR;
    bandR += f * (inR - lowR - 0.5f * bandR);
    float whoosh = swell * 0.5f;
    float boom = 0, ring = 0;
    if (t >= kArrive) {
      float lt = t - kArrive;
      // The boom's pitch slides from 90 Hz down toward 35 Hz; the phase is accumulated, not
      // computed from t, so the sliding pitch stays continuous.
      boomPhase += (35 + 55 * std::exp(-lt * 6)) / kRate;
      boom = std::sin(2 * kPi * boomPhase) * std::exp(-lt * 2.2f) * 0.8f;
      for (float partial : {523.25f, 783.99f, 1046.5f, 1567.98f})
        ring += std::sin(2 * kPi * partial * lt) * std::exp(-lt * (1.2f + partial / 900)) * 0.09f;
    }
    // A 0.4 s fade at the end; tanh with a gain of 1.2 soft-clips the sum, and the right channel
    // gets the ring at 90%.
    float end = clamp01((kSeconds - t) / 0.4f);
    l[i] = std::tanh((bandL * whoosh + boom + ring) * 1.2f) * end;
    r[i] = std::tanh((bandR * whoosh + boom + ring * 0.9f) * 1.2f) * end;
  }
  // A RIFF/WAVE file written little-endian, low byte first through put16.
  std::string s = "RIFF";
  auto put16 = [&s](uint32_t v) {
    s += char(v & 255);
    s += char((v >> 8) & 255);
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  // 4 bytes per stereo frame, so 176400 × 4 = 705600 data bytes; the RIFF size adds the 36 header
  // bytes that follow the first 8.
  const uint32_t data = uint32_t(n * 4);
  put32(36 + data);
  s += "WAVEfmt ";
  // A 16-byte fmt chunk: PCM format 1, 2 channels, the sample rate, rate × 4 bytes per second,
  // 4-byte blocks and 16 bits per sample.
  put32(16);
  put16(1);
  put16(2);
  put32(kRate);
  put32(kRate * 4);
  put16(4);
  put16(16);
  s += "data";
  put32(data);
  for (size_t i = 0; i < n; ++i) {
    // Scaled to 26000 rather than 32767 for headroom; casting through int16_t keeps the
    // two's-complement bits for put16.
    put16(uint16_t(int16_t(std::lrint(std::clamp(l[i], -1.f, 1.f) * 26000))));
    put16(uint16_t(int16_t(std::lrint(std::clamp(r[i], -1.f, 1.f) * 26000))));
  }
  return s;
}

}  // namespace

void makeMovie(Output& out) {
  // The game's backslash paths, turned into real file paths by Output::resolve. The WAV must exist
  // before ffmpeg starts, because ffmpeg reads it as its second input.
  const std::string path = "\\Movies\\Intro.avi", soundPath = "\\Movies\\Intro.tmp.wav";
  out.write(soundPath, soundtrack());
  const std::string wav = out.resolve(soundPath).string(), avi = out.resolve(path).string();
  // Deleting any earlier AVI means the exists check at the end passes only for a file this run
  // produced.
  std::filesystem::remove(avi);
  // Bit-exact, one thread: the same bytes on every run.
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                   "-r", std::to_string(kFps), "-i", "pipe:0", "-i", wav, "-map", "0:v", "-map", "1:a",
                                   "-c:v", "mpeg4", "-q:v", "3", "-pix_fmt", "yuv420p", "-c:a", "mp2", "-b:a", "160k",
                                   "-threads", "1", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
                                   "-shortest", avi};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must outlive the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  // ffmpeg reads raw frames from this pipe as its stdin ("pipe:0").
  if (pipe(fds) != 0) throw Failure("cannot make a pipe for ffmpeg");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The child must not keep the write end open; otherwise its stdin would never reach end of input
  // after the parent closes it.
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the read end at once, so if ffmpeg exits, later writes fail with EPIPE
  // instead of blocking.
  close(fds[0]);
  if (spawned != 0) {
    close(fds[1]);
    throw Failure("cannot run ffmpeg (install the Debian package ffmpeg)");
  }
  // A dead encoder shows as a failed write, not as a signal that ends the generator.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  // The previous SIGPIPE action is saved here and put back after waiting for ffmpeg.
  sigaction(SIGPIPE, &ignore, &previous);
  bool written = true;
  // One reusable buffer of 684 × 556 × 3 = 1140912 bytes, filled from each frame's pixels.
  std::string row(size_t(kWidth) * kHeight * 3, '\0');
  for (const Image& img : frames()) {
    for (size_t i = 0; i < img.px.size(); ++i) {
      const Rgb& p = img.px[i];
      // Values are clamped to 0..1 before rounding, so additive highlights above 1 saturate at
      // 255.
      row[3 * i] = char(std::lrint(clamp01(p.r) * 255));
      row[3 * i + 1] = char(std::lrint(clamp01(p.g) * 255));
      row[3 * i + 2] = char(std::lrint(clamp01(p.b) * 255));
    }
    size_t done = 0;
    // write may take only part of the buffer: the loop resumes at the offset reached, retries on
    // EINTR, and stops for good on 0 or an error.
    while (written && done < row.size()) {
      ssize_t n = write(fds[1], row.data() + done, row.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) written = false;
      else done += size_t(n);
    }
    if (!written) break;
  }
  // Closing the write end before waiting is required, since ffmpeg finishes only when its input
  // ends.
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  sigaction(SIGPIPE, &previous, nullptr);
  // The temporary WAV is removed whether or not encoding succeeded.
  std::filesystem::remove(wav);
  // Fails if any frame could not be written, ffmpeg was killed or exited nonzero, or no AVI
  // appeared.
  if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(avi))
    throw Failure("ffmpeg could not encode " + avi);
}

}  // namespace cg
