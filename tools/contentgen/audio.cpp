// Sound effects (16-bit PCM WAV) and music (synthesised, encoded to MP3 by the lame program).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "contentgen.h"

// The process environment, passed to posix_spawnp so each lame child sees the same variables and
// PATH.
extern char** environ;

namespace cg {

static constexpr float kPi = 3.14159265358979f;
// The sample rate of every clip and WAV header written here, and the base for all per-sample phase
// steps.
static constexpr int kRate = 44100;

namespace {

// ---------------------------------------------------------------- WAV

void put16(std::string& s, uint32_t v) {
  // Little-endian order, low byte first, as WAV requires.
  s += char(v & 255);
  s += char((v >> 8) & 255);
}
// Two little-endian halves, low half first.
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// Builds a 44-byte RIFF header followed by 16-bit PCM data. samples holds all channels
// interleaved, so for stereo the byte rate is 44100 × 2 × 2 = 176400 and a frame is 4 bytes.
std::string wavBytes(const std::vector<float>& samples, int channels) {
  std::string s = "RIFF";
  // Each sample takes two bytes. The RIFF size is this count plus the 36 header bytes that follow
  // the size field.
  uint32_t data = uint32_t(samples.size() * 2);
  put32(s, 36 + data);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);  // PCM
  put16(s, uint32_t(channels));
  put32(s, kRate);
  put32(s, uint32_t(kRate * channels * 2));
  put16(s, uint32_t(channels * 2));
  put16(s, 16);
  s += "data";
  put32(s, data);
  for (float v : samples) {
    // Samples are clamped to ±1 before scaling, so loud samples saturate at ±32767 instead of
    // wrapping. lrint rounds to the nearest integer.
    int i = int(std::lrint(std::clamp(v, -1.f, 1.f) * 32767.f));
    put16(s, uint32_t(uint16_t(int16_t(i))));
  }
  return s;
}

// ---------------------------------------------------------------- building blocks

struct Noise {
  uint32_t s;
  // Bit 0 is forced on so the xorshift state is never zero, a state it would never leave.
  explicit Noise(uint32_t seed) : s(seed | 1) {}
  float operator()() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The low 24 bits divided by 2^23 fall in [0, 2), which is then shifted to [-1, 1).
    return (s & 0xFFFFFF) / float(0x800000) - 1.f;
  }
};

// Chamberlin state-variable filter.
struct Svf {
  // The filter state carries from one sample to the next, so each voice needs its own Svf.
  float low = 0, band = 0;
  float run(float in, float cutoff, float q) {
    // The cutoff is capped at a fifth of the rate (8820 Hz) to keep the loop stable. q damps the
    // band path, so smaller values ring more.
    float f = 2 * std::sin(kPi * std::min(cutoff, kRate * 0.2f) / kRate);
    low += f * band;
    float high = in - low - q * band;
    band += f * high;
    return low;
  }
  // Runs the same step as run but returns the band-pass output instead of the low-pass one.
  float bandpass(float in, float cutoff, float q) {
    run(in, cutoff, q);
    return band;
  }
};

// A polynomial correction for a saw's jump, where t is the phase in [0,1) and dt the phase step
// per sample. It is non-zero only within one step of the wrap and returns 0 elsewhere.
float polyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

struct Saw {
  float phase = 0;
  float run(float freq) {
    float dt = freq / kRate;
    // A naive ramp from -1 to 1, minus the correction that softens the jump at the wrap and keeps
    // aliasing down.
    float v = 2 * phase - 1 - polyBlep(phase, dt);
    phase += dt;
    if (phase >= 1) phase -= 1;
    return v;
  }
};

// A geometric glide from a to b as t runs over [0,1], held at the ends: expSweep(1600, 260, 0.5)
// is about 645. a and b must be non-zero and of the same sign.
float expSweep(float a, float b, float t) { return a * std::pow(b / a, std::clamp(t, 0.f, 1.f)); }

// Renders n seconds through f(t, i) and finishes the clip: DC removed, peak set, edges faded.
std::vector<float> render(float seconds, float peak, const std::function<float(float)>& f) {
  // The lambda is called once per sample with the time in seconds.
  size_t n = size_t(seconds * kRate);
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = f(float(i) / kRate);
  float prevIn = 0, prevOut = 0;
  // A one-pole high-pass removes any DC offset before the peak is measured.
  for (float& v : out) {  // DC blocker
    float y = v - prevIn + 0.995f * prevOut;
    prevIn = v;
    prevOut = y;
    v = y;
  }
  // The peak starts above zero so an all-silent clip does not divide by zero.
  float mx = 1e-6f;
  for (float v : out) mx = std::max(mx, std::fabs(v));
  // The fade-in is 88 samples (2 ms). The fade-out is 882 samples (20 ms), or a quarter of the
  // clip when that is shorter; Move.wav's 3528 samples still get exactly 882.
  size_t fadeIn = kRate / 500, fadeOut = std::min(n / 4, size_t(kRate / 50));
  for (size_t i = 0; i < n; ++i) {
    float g = peak / mx;
    if (i < fadeIn) g *= float(i) / fadeIn;
    // A linear ramp down to 1/fadeOut on the last sample.
    if (i + fadeOut > n) g *= float(n - i) / fadeOut;
    out[i] *= g;
  }
  return out;
}

// A linear rise over attack, then an exponential decay with time constant decay counted from the
// end of the attack. For example, env(0.062, 0.002, 0.06) is e^-1, about 0.37.
float env(float t, float attack, float decay) { return (t < attack ? t / attack : 1.f) * std::exp(-std::max(0.f, t - attack) / decay); }

// Mixes three layers and saturates the sum with tanh. Noise runs through two low-passes whose
// cutoff sweeps from bright down to 120 Hz over len; sparse crackles are added; and a falling sine
// thump is scaled by thump.
std::vector<float> explosion(float len, float bright, uint32_t seed, float thump) {
  Noise nz(seed);
  Svf f1, f2;
  Noise crackle(seed + 7);
  float phase = 0;
  // Generators, filters and phase are copied into the mutable lambda so their state advances from
  // sample to sample. len, bright and thump are taken by reference, which holds because render
  // calls the lambda before returning.
  return render(len, 0.9f, [&, nz, crackle, f1, f2, phase](float t) mutable {
    float cutoff = expSweep(bright, 120.f, t / len);
    float body = f2.run(f1.run(nz(), cutoff, 0.7f), cutoff, 0.9f) * env(t, 0.004f, len * 0.3f);
    float c = crackle();
    // Only noise values beyond ±0.995 pass, which gives rare loud clicks.
    float debris = (std::fabs(c) > 0.995f ? c * 4 : 0.f) * env(t, 0.01f, len * 0.25f) * 0.4f;
    // The thump glides from 90 to 35 Hz over its first half second.
    phase += expSweep(90.f, 35.f, t / 0.5f) / kRate;
    float boom = std::sin(2 * kPi * phase) * env(t, 0.002f, 0.18f) * thump;
    return std::tanh(body * 2.5f + debris + boom);
  });
}

// Sums a with b scaled by gb, padding the shorter clip with silence, then rescales the peak to
// 0.9. The edges are not faded again.
std::vector<float> mixClips(const std::vector<float>& a, const std::vector<float>& b, float gb) {
  std::vector<float> r(std::max(a.size(), b.size()), 0.f);
  for (size_t i = 0; i < a.size(); ++i) r[i] += a[i];
  for (size_t i = 0; i < b.size(); ++i) r[i] += b[i] * gb;
  float mx = 1e-6f;
  for (float v : r) mx = std::max(mx, std::fabs(v));
  for (float& v : r) v *= 0.9f / mx;
  return r;
}

// A short run of bell-like notes (power-ups, menu).
std::vector<float> chime(const std::vector<float>& notes, float step, float decay, float bright, float len) {
  // Note k starts at k × step seconds. Each note adds its fundamental, an octave partial scaled by
  // bright that dies fast, and a slightly sharp third partial.
  return render(len, 0.8f, [=](float t) {
    float s = 0;
    for (size_t k = 0; k < notes.size(); ++k) {
      float lt = t - k * step;
      if (lt < 0) continue;
      float f = notes[k];
      float e = env(lt, 0.004f, decay);
      s += e * (std::sin(2 * kPi * f * lt) + bright * 0.4f * std::sin(2 * kPi * 2 * f * lt) * std::exp(-lt * 8) +
                0.15f * std::sin(2 * kPi * 3.01f * f * lt) * std::exp(-lt * 12));
    }
    return s;
  });
}

// The equal-tempered frequency of a MIDI note: 69 is 440 Hz and 81 is 880 Hz.
float midi(float n) { return 440.f * std::pow(2.f, (n - 69) / 12.f); }

}  // namespace

void makeSounds(Output& out) {
  // Game path prefixes for plain, weapon, power-up and menu sounds.
  const std::string S = "\\Sounds\\", W = "\\Sounds\\Weapons\\", P = "\\Sounds\\Powerups\\", M = "\\Sounds\\Menu\\";
  // Every effect is written as a mono WAV.
  auto put = [&](const std::string& path, const std::vector<float>& clip) { out.write(path, wavBytes(clip, 1)); };

  {  // laser: a bright falling zap
    float ph = 0;
    // The phase lives in the mutable lambda, so it accumulates across samples.
    put(W + "Shoot.wav", render(0.22f, 0.75f, [ph](float t) mutable {
          ph += expSweep(1600.f, 260.f, t / 0.2f) / kRate;
          float x = std::sin(2 * kPi * ph);
          return std::tanh(3 * x) * env(t, 0.002f, 0.06f);
        }));
  }
  {  // minigun: one sharp mechanical crack
    Noise nz(3);
    Svf f;
    float ph = 0;
    put(W + "Minigun.wav", render(0.09f, 0.8f, [nz, f, ph](float t) mutable {
          ph += expSweep(220.f, 90.f, t / 0.05f) / kRate;
          return f.bandpass(nz(), 2400.f, 0.5f) * env(t, 0.001f, 0.012f) * 2 + std::sin(2 * kPi * ph) * env(t, 0.001f, 0.02f);
        }));
  }
  {  // plasma: a wobbling rising bloop
    float ph = 0, mph = 0;
    Svf f;
    put(W + "Plasma.wav", render(0.35f, 0.75f, [ph, mph, f](float t) mutable {
          mph += 28.f / kRate;
          float freq = expSweep(240.f, 720.f, t / 0.3f) * (1 + 0.12f * std::sin(2 * kPi * mph));
          ph += freq / kRate;
          float x = std::sin(2 * kPi * ph + 1.8f * std::sin(4 * kPi * ph));
          return f.run(x, 2500.f, 0.4f) * env(t, 0.006f, 0.11f);
        }));
  }
  {  // rocket launch: a swelling whoosh
    Noise nz(5);
    Svf f;
    float ph = 0;
    put(W + "Rocket.wav", render(0.6f, 0.8f, [nz, f, ph](float t) mutable {
          ph += 70.f / kRate;
          float w = f.run(nz(), expSweep(300.f, 3500.f, t / 0.35f), 0.6f);
          return (w + 0.4f * std::sin(2 * kPi * ph) * std::exp(-t * 5)) * env(t, 0.03f, 0.18f);
        }));
  }
  {  // ion beam: a buzzing charged hum
    Saw a, b;
    float rm = 0;
    Svf f;
    put(W + "IonBeam.wav", render(0.7f, 0.75f, [a, b, rm, f](float t) mutable {
          rm += 1700.f / kRate;
          float x = a.run(110.f) + b.run(111.5f);
          x = x * (0.6f + 0.4f * std::sin(2 * kPi * rm));
          float y = f.run(x, expSweep(4000.f, 900.f, t / 0.7f), 0.3f);
          return y * (t < 0.02f ? t / 0.02f : 1.f) * (t > 0.45f ? std::exp(-(t - 0.45f) * 14) : 1.f);
        }));
  }
  {  // plasma hit: sizzle
    Noise nz(9), cr(10);
    Svf f;
    put(W + "PlasmaHit.wav", render(0.3f, 0.7f, [nz, cr, f](float t) mutable {
          float n = nz();
          float hp = n - f.run(n, 2500.f, 0.7f);
          float c = cr();
          float pop = std::fabs(c) > 0.98f ? c : 0.f;
          return (hp * 0.8f + pop) * env(t, 0.002f, 0.07f);
        }));
  }
  put(W + "RocketExplosion.wav", explosion(0.9f, 2200.f, 31, 0.8f));
  {
    // The big blast is mixed with a slow 70-to-28 Hz swell of the same length, the swell at 0.8.
    std::vector<float> big = explosion(2.8f, 900.f, 32, 1.4f);
    float ph = 0;
    std::vector<float> whoom = render(2.8f, 0.8f, [ph](float t) mutable {
      ph += expSweep(70.f, 28.f, t / 2.5f) / kRate;
      return std::sin(2 * kPi * ph) * env(t, 0.25f, 0.9f);
    });
    put(W + "NukeExplosion.wav", mixClips(big, whoom, 0.8f));
  }
  put(S + "Explosion.wav", explosion(1.1f, 2600.f, 41, 0.6f));
  {
    std::vector<float> ping = render(1.0f, 0.6f, [](float t) {
      return (std::sin(2 * kPi * 1230 * t) + 0.7f * std::sin(2 * kPi * 1917 * t) + 0.4f * std::sin(2 * kPi * 2871 * t)) *
             env(t, 0.001f, 0.09f);
    });
    // A bright metallic ping is layered at half level over a short explosion.
    put(S + "MineExplosion.wav", mixClips(explosion(1.0f, 3200.f, 42, 0.9f), ping, 0.5f));
  }
  {
    float ph = 0, vph = 0;
    std::vector<float> warble = render(1.3f, 0.7f, [ph, vph](float t) mutable {
      vph += 13.f / kRate;
      ph += expSweep(1100.f, 90.f, t / 1.1f) * (1 + 0.08f * std::sin(2 * kPi * vph)) / kRate;
      return std::sin(2 * kPi * ph) * env(t, 0.01f, 0.35f);
    });
    put(S + "UfoExplosion.wav", mixClips(explosion(1.3f, 2400.f, 43, 0.7f), warble, 0.7f));
  }
  {  // hit: a metallic tick
    Noise nz(12);
    Svf f;
    float ph = 0;
    put(S + "Hit.wav", render(0.12f, 0.7f, [nz, f, ph](float t) mutable {
          ph += expSweep(900.f, 380.f, t / 0.08f) / kRate;
          return f.bandpass(nz(), 3200.f, 0.4f) * env(t, 0.001f, 0.015f) * 1.5f +
                 std::sin(2 * kPi * ph) * env(t, 0.001f, 0.03f);
        }));
  }
  // Power-ups: health climbs a major chord, life plays a quick two-octave run.
  put(P + "Health.wav", chime({midi(72), midi(76), midi(79), midi(84)}, 0.07f, 0.18f, 1.f, 0.6f));
  // Seven notes 55 ms apart. The clip lasts 0.75 s so the last note, which starts at 0.33 s, has
  // time to ring.
  put(P + "Life.wav", chime({midi(67), midi(71), midi(74), midi(79), midi(83), midi(86), midi(91)}, 0.055f, 0.16f, 1.f,
                            0.75f));
  {  // shield: a shimmering upward sweep
    float a = 0, b = 0, c = 0;
    put(P + "Shield.wav", render(0.55f, 0.75f, [a, b, c](float t) mutable {
          float f = expSweep(300.f, 1400.f, t / 0.45f);
          a += f / kRate;
          b += f * 1.007f / kRate;
          c += f * 1.5f / kRate;
          float trem = 0.7f + 0.3f * std::sin(2 * kPi * 18 * t);
          return (std::sin(2 * kPi * a) + std::sin(2 * kPi * b) + 0.4f * std::sin(2 * kPi * c)) * trem * env(t, 0.02f, 0.2f);
        }));
  }
  {  // berserk: a distorted rising growl
    Saw s1, s2;
    Svf f;
    put(P + "Berzerk.wav", render(0.6f, 0.8f, [s1, s2, f](float t) mutable {
          float base = expSweep(55.f, 220.f, t / 0.5f);
          float x = s1.run(base) + s2.run(base * 1.5f * 1.01f);
          float y = std::tanh(3 * f.run(x, expSweep(400.f, 3000.f, t / 0.5f), 0.3f));
          return y * env(t, 0.01f, 0.25f);
        }));
  }
  {  // weapon: a clunk of loading, then a rising tone
    Noise nz(15);
    Svf f;
    float ph = 0;
    put(P + "Weapon.wav", render(0.45f, 0.8f, [nz, f, ph](float t) mutable {
          float clunk = f.bandpass(nz(), 900.f, 0.5f) * (env(t, 0.001f, 0.02f) + (t > 0.09f ? env(t - 0.09f, 0.001f, 0.025f) : 0.f));
          float tone = 0;
          if (t > 0.16f) {
            ph += expSweep(440.f, 880.f, (t - 0.16f) / 0.15f) / kRate;
            tone = std::tanh(2 * std::sin(2 * kPi * ph)) * env(t - 0.16f, 0.005f, 0.09f) * 0.6f;
          }
          return clunk * 2 + tone;
        }));
  }
  // A single note of 80 ms; step plays no part with one note.
  put(M + "Move.wav", chime({midi(81)}, 0, 0.03f, 0.3f, 0.08f));
  put(M + "Select.wav", chime({midi(76), midi(83)}, 0.06f, 0.07f, 0.6f, 0.22f));
}

// ---------------------------------------------------------------- music

namespace {

// Holds the parameters of one generated music loop.
struct Style {
  float bpm;
  int root;                       // midi note of the key's root (bass octave)
  std::vector<std::vector<int>> chords;  // semitone offsets from the root, one chord per two bars
  // The low-pass cutoff in Hz for the pad voices.
  float padCutoff;
  bool bright;      // bell-like arpeggio instead of a square pluck
  float drive;      // bass distortion
  // Seeds the one noise generator shared by snares and hats.
  uint32_t seed;
};

// The piece is rendered into a circular buffer: notes and echoes that run past the end
// continue at the start, so the loop point cannot be heard.
struct Loop {
  // The left and right channels, each n samples long.
  std::vector<float> l, r;
  size_t n;
  explicit Loop(size_t len) : l(len, 0.f), r(len, 0.f), n(len) {}
  // Indices past the end wrap to the start, so the tails of late notes and echoes land at the
  // loop's beginning.
  void add(size_t at, float vl, float vr) {
    at %= n;
    l[at] += vl;
    r[at] += vr;
  }
};

void renderPiece(Loop& out, const Style& st, int bars) {
  // The loop is counted in sixteenth-note steps, and stepLen is the samples per sixteenth. piece
  // sizes the loop so this division is exact.
  const int steps = bars * 16;
  const size_t stepLen = out.n / size_t(steps);
  Noise nz(st.seed);
  auto stepAt = [&](int s) { return size_t(s) * stepLen; };
  // One chord every two bars, cycling through the list.
  auto chordOf = [&](int bar) { return st.chords[size_t(bar / 2) % st.chords.size()]; };
  // Sections: eight bars of intro, the full band, a four-bar break, four full bars, then the
  // loop returns to the intro.
  auto section = [&](int bar) { return bar < 8 ? 0 : bar < bars - 8 ? 1 : bar < bars - 4 ? 2 : 1; };

  // With 32 bars, bars 0–7 are the intro, 8–23 full, 24–27 the break and 28–31 full again.
  for (int bar = 0; bar < bars; ++bar) {
    int sec = section(bar);
    std::vector<int> chord = chordOf(bar);
    // Pad: one long soft chord every two bars.
    if (bar % 2 == 0) {
      // Two bars of sustain plus one second of release, which may wrap past the loop end.
      size_t start = stepAt(bar * 16), len = stepLen * 32 + size_t(kRate);
      for (size_t k = 0; k < chord.size(); ++k) {
        float f = midi(float(st.root + 24 + chord[k]));
        Saw a, b;
        Svf flt;
        // Chord tones are spread between pan 0.3 and 0.7.
        float pan = 0.3f + 0.4f * float(k) / chord.size();
        for (size_t i = 0; i < len; ++i) {
          float t = float(i) / kRate, T = float(stepLen * 32) / kRate;
          float e = std::min(1.f, t / 0.8f) * (t > T ? std::exp(-(t - T) / 0.35f) : 1.f);
          // Two saws detuned to either side of the pitch.
          float v = flt.run(a.run(f * 0.997f) + b.run(f * 1.004f), st.padCutoff, 0.6f) * e * 0.045f;
          out.add(start + i, v * (1 - pan), v * pan);
        }
      }
    }
    for (int s = 0; s < 16; ++s) {
      int step = bar * 16 + s;
      size_t at = stepAt(step);
      // Kick on the beat (in the intro only on the first beat of each bar).
      if ((s % 4 == 0 && sec != 2 && (sec != 0 || s == 0)) || (sec == 1 && s == 14 && bar % 4 == 3)) {
        float ph = 0;
        for (size_t i = 0; i < size_t(0.35f * kRate); ++i) {
          float t = float(i) / kRate;
          ph += expSweep(130.f, 42.f, t / 0.12f) / kRate;
          float v = std::sin(2 * kPi * ph) * env(t, 0.002f, 0.12f) * 0.5f;
          out.add(at + i, v, v);
        }
      }
      // Snare on two and four in the full sections.
      if (sec == 1 && (s == 4 || s == 12)) {
        Svf f;
        for (size_t i = 0; i < size_t(0.25f * kRate); ++i) {
          float t = float(i) / kRate;
          // All noise comes from the one seeded generator in this fixed order, so a style renders
          // the same bytes on every run.
          float v = (f.bandpass(nz(), 1800.f, 0.6f) * 0.9f + std::sin(2 * kPi * 185 * t) * 0.4f) * env(t, 0.001f, 0.06f) * 0.3f;
          out.add(at + i, v * 0.9f, v);
        }
      }
      // Hats on the off-beats, every sixteenth in the full sections.
      if ((sec == 1 && true) || (sec != 1 && s % 4 == 2)) {
        Svf f;
        // Off-beat hats play at full level, the others at 0.45.
        float accent = (s % 4 == 2) ? 1.f : 0.45f;
        for (size_t i = 0; i < size_t(0.05f * kRate); ++i) {
          float t = float(i) / kRate;
          float n = nz();
          float v = (n - f.run(n, 7000.f, 0.7f)) * env(t, 0.0005f, 0.012f) * 0.08f * accent;
          out.add(at + i, v * 0.7f, v);
        }
      }
      // Bass: eighth notes on the chord root, with a fifth on the last eighth of each bar.
      if (sec != 0 && s % 2 == 0) {
        // Step 14 adds a fifth, and steps 6 and 14 add an octave. With root 45 and chord root 0,
        // step 0 plays 45, step 6 plays 57 and step 14 plays 64.
        int note = st.root + chord[0] + (s == 14 ? 7 : 0) + (s % 8 == 6 ? 12 : 0);
        float f = midi(float(note));
        Saw a;
        Svf flt;
        size_t len = stepLen * 2;
        for (size_t i = 0; i < len; ++i) {
          float t = float(i) / kRate;
          float cut = 200.f + 1400.f * std::exp(-t * 18);
          float v = flt.run(a.run(f), cut, 0.5f);
          v = std::tanh(v * (1 + st.drive)) * 0.22f;
          // A 3 ms attack and a 4 ms ramp before the note's end avoid clicks.
          float e = std::min(1.f, t / 0.003f) * std::min(1.f, float(len - i) / (0.004f * kRate));
          out.add(at + i, v * e, v * e);
        }
      }
      // Arpeggio through the chord tones, sixteenths, in every section but the intro's first half.
      if (!(sec == 0 && bar < 4)) {
        // Cycles through the chord tones three octaves up, one octave higher again on the second
        // and fourth beats.
        int tone = chord[size_t(s) % chord.size()] + 36 + ((s / 4) % 2) * 12;
        float f = midi(float(st.root + tone));
        // Alternates left and right on each sixteenth.
        float pan = (s % 2) ? 0.25f : 0.75f;
        for (size_t i = 0; i < size_t(0.3f * kRate); ++i) {
          float t = float(i) / kRate;
          float v;
          if (st.bright)
            v = (std::sin(2 * kPi * f * t) + 0.3f * std::sin(2 * kPi * 2.76f * f * t) * std::exp(-t * 20)) * env(t, 0.002f, 0.12f);
          else
            v = std::tanh(2.5f * std::sin(2 * kPi * f * t)) * env(t, 0.002f, 0.06f) * 0.7f;
          v *= 0.07f;
          out.add(at + i, v * (1 - pan), v * pan);
        }
      }
    }
  }
  // Ping-pong echo, run twice round the loop so the echo state at the start matches the end.
  size_t d = stepLen * 3;
  // Delay lines of three sixteenths each.
  std::vector<float> dl(d, 0.f), dr(d, 0.f);
  std::vector<float> outL(out.n), outR(out.n);
  size_t w = 0;
  // The first pass only fills the delay lines and the second writes output, so echoes from the
  // loop's end are heard at its start.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < out.n; ++i) {
      // The left echo feeds the right line and the right echo the left, so repeats bounce between
      // channels with 0.45 feedback.
      float el = dl[w], er = dr[w];
      dl[w] = out.r[i] * 0.35f + er * 0.45f;
      dr[w] = out.l[i] * 0.35f + el * 0.45f;
      w = (w + 1) % d;
      if (pass == 1) {
        outL[i] = out.l[i] + el * 0.5f;
        outR[i] = out.r[i] + er * 0.5f;
      }
    }
  // The dry channels are replaced by the dry signal plus the echo at half level.
  out.l = outL;
  out.r = outR;
}

std::vector<float> piece(const Style& st) {
  // At least a minute, in whole four-bar phrases.
  int bars = 32;
  while (bars * 4 * 60.0 / st.bpm < 60.0) bars += 4;
  // Length rounded to whole MP3 frames (1152 samples) and sixteenths; at least a minute.
  double seconds = bars * 4 * 60.0 / st.bpm;
  size_t steps = size_t(bars) * 16;
  // At 100 bpm this is 76.8 × 44100 / 512 = 6615 samples per sixteenth. 6615 × 512 = 3386880 =
  // 2940 × 1152, so no bump is needed.
  size_t stepLen = size_t(seconds * kRate / steps);
  while ((stepLen * steps) % 1152 != 0) ++stepLen;
  Loop loop(stepLen * steps);
  renderPiece(loop, st, bars);
  float mx = 1e-6f;
  // One peak across both channels keeps the stereo balance.
  for (size_t i = 0; i < loop.n; ++i) mx = std::max({mx, std::fabs(loop.l[i]), std::fabs(loop.r[i])});
  // Interleaves left and right samples for the stereo WAV.
  std::vector<float> inter(loop.n * 2);
  for (size_t i = 0; i < loop.n; ++i) {
    // Gentle soft clip keeps peaks musical.
    inter[2 * i] = std::tanh(loop.l[i] / mx * 1.2f) * 0.85f;
    inter[2 * i + 1] = std::tanh(loop.r[i] / mx * 1.2f) * 0.85f;
  }
  return inter;
}

}  // namespace

// The menu soundtrack comes first, then one piece per level. Each piece is written as a temporary
// WAV, and all lame encoders are started before any is waited for, so they run in parallel.
void makeMusic(Output& out, const std::vector<LevelInfo>& levels) {
  std::vector<std::pair<std::string, Style>> pieces;
  pieces.push_back({"\\Music\\Soundtrack.mp3", {100, 45, {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}}, 900, true, 0.5f, 1}});
  const Style styles[] = {
      {124, 38, {{0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}, {-5, -2, 2}}, 1400, false, 1.5f, 2},
      {112, 40, {{0, 3, 7}, {-4, 0, 3, 7}, {3, 7, 10}, {-2, 2, 5}}, 1800, true, 0.8f, 3},
      {132, 36, {{0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}, {-5, -1, 2}}, 1100, false, 3.0f, 4},
      {118, 42, {{0, 3, 7}, {-4, -1, 3}, {-2, 2, 5}, {-5, -1, 2}}, 1600, true, 1.2f, 5},
  };
  // Level i uses style i % 4, so levels four apart get identical pieces under their own music
  // names.
  for (size_t i = 0; i < levels.size(); ++i) pieces.push_back({levels[i].music, styles[i % 4]});

  // Write every piece as a temporary WAV, encode them all at once, then clean up.
  struct Job {
    std::string wav, mp3;
    pid_t pid;
  };
  std::vector<Job> jobs;
  for (auto& [path, st] : pieces) {
    std::string tmp = path + ".tmp.wav";
    out.write(tmp, wavBytes(piece(st), 2));
    // lame needs real file paths, so both are resolved under the output folder.
    Job j{out.resolve(tmp).string(), out.resolve(path).string(), 0};
    // Runs quietly at a fixed 160 kbit/s and quality 7, reading the WAV and writing the MP3.
    std::vector<std::string> args = {"lame", "--quiet", "--noreplaygain", "-q", "7", "-b", "160", j.wav, j.mp3};
    std::vector<char*> argv;
    // argv points into args, which stays alive until posix_spawnp returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawnp searches PATH for lame.
    if (posix_spawnp(&j.pid, "lame", nullptr, nullptr, argv.data(), environ) != 0)
      throw Failure("cannot run lame (install the Debian package lame)");
    jobs.push_back(j);
  }
  std::string failed;
  for (Job& j : jobs) {
    int status = 0;
    // Each child is reaped and its temporary WAV removed whether or not it succeeded. Failures are
    // collected so that all children are waited for before anything is thrown.
    waitpid(j.pid, &status, 0);
    std::filesystem::remove(j.wav);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed += " " + j.mp3;
  }
  if (!failed.empty()) throw Failure("lame could not encode:" + failed);
  for (auto& [path, st] : pieces) {
    (void)st;
    // Besides a zero exit, each MP3 must also exist.
    if (!std::filesystem::exists(out.resolve(path))) throw Failure("lame wrote no file " + out.resolve(path).string());
  }
}

}  // namespace cg
