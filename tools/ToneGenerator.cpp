// Build-time generator of the toy's tone: a two-second sci-fi hum written as a CAF file (description
// chunk, then data chunk) holding 16-bit little-endian mono PCM at 44100 Hz, the layout OpenAL takes as it
// is. Every partial completes a whole number of periods in the loop, so the loop starts and ends at zero
// and repeats without a click.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int SampleRate = 44100;
constexpr int LoopSeconds = 2;
constexpr int Frames = SampleRate * LoopSeconds;

// A sine partial with a slow swell of its loudness. Frequencies are multiples of 1/LoopSeconds Hz so that
// each partial and each swell closes on itself at the loop's end.
struct Partial {
    double frequency;
    double amplitude;
    double swellFrequency;
    double swellDepth;
};

constexpr Partial Partials[] = {
    {110.0, 0.34, 0.5, 0.15},  // the body of the hum
    {110.5, 0.24, 0.0, 0.0},   // beats against 110 Hz: a slow throb every two seconds
    {220.0, 0.16, 1.0, 0.30},  // octave, for warmth
    {330.0, 0.08, 1.5, 0.40},  // fifth above it: the humming-coil colour
    {440.5, 0.05, 0.5, 0.50},  // slightly detuned, shimmers against the octave
    {880.0, 0.018, 2.0, 0.80}, // faint sparkle that comes and goes
};

std::vector<std::int16_t> Render() {
    std::vector<double> mix(Frames);
    double peak = 0;
    for (int i = 0; i < Frames; ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        double value = 0;
        for (const Partial& p : Partials) {
            const double swell = 1.0 + p.swellDepth * std::sin(2 * std::numbers::pi * p.swellFrequency * t);
            value += p.amplitude * swell * std::sin(2 * std::numbers::pi * p.frequency * t);
        }
        // Gentle saturation rounds the peaks; tanh keeps zero at zero.
        mix[i] = std::tanh(1.4 * value);
        peak = std::max(peak, std::abs(mix[i]));
    }
    std::vector<std::int16_t> samples(Frames);
    const double scale = 0.7 * 32767 / peak;
    for (int i = 0; i < Frames; ++i) {
        samples[i] = static_cast<std::int16_t>(std::lround(mix[i] * scale));
    }
    return samples;
}

class Writer {
public:
    void Code(const char* code) { bytes.insert(bytes.end(), code, code + 4); }
    void Big(std::uint64_t value, int size) {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> CafFile(const std::vector<std::int16_t>& samples) {
    Writer out;
    out.Code("caff");
    out.Big(1, 2); // version
    out.Big(0, 2); // flags

    out.Code("desc");
    out.Big(32, 8);
    out.Big(std::bit_cast<std::uint64_t>(static_cast<double>(SampleRate)), 8);
    out.Code("lpcm");
    out.Big(2, 4);  // little-endian integer samples
    out.Big(2, 4);  // bytes per packet
    out.Big(1, 4);  // frames per packet
    out.Big(1, 4);  // channels
    out.Big(16, 4); // bits per channel

    out.Code("data");
    out.Big(4 + samples.size() * 2, 8);
    out.Big(0, 4); // edit count
    for (std::int16_t sample : samples) {
        const auto bits = static_cast<std::uint16_t>(sample);
        out.bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        out.bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
    return out.bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.caf>\n", argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> file = CafFile(Render());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "ToneGenerator: %s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
