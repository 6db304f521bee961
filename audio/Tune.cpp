// The built-in tune: beats and tones, synthesised.

#include "audio/Tune.h"

namespace {

constexpr int TuneRate = 44100;
constexpr int BeatsPerMinute = 120;
constexpr int Beats = 16; // eight seconds
constexpr int SamplesPerBeat = TuneRate * 60 / BeatsPerMinute;

// A triangle wave from a 32-bit phase, amplitude +-32767.
int32_t Triangle(uint32_t phase) {
    const int32_t ramp = static_cast<int32_t>(phase >> 16); // 0 .. 65535
    return ramp < 32768 ? ramp * 2 - 32767 : (65535 - ramp) * 2 - 32767;
}

int32_t Square(uint32_t phase) {
    return (phase & 0x80000000u) ? 20000 : -20000;
}

uint32_t PhaseStep(uint32_t milliHertz) {
    return static_cast<uint32_t>((static_cast<uint64_t>(milliHertz) << 32) / (TuneRate * 1000ull));
}

int16_t Clamp16(int32_t v) {
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

} // namespace

Audio SynthesizeTune() {
    // A bass line and a melody in A minor, a kick on every beat, a hi-hat between beats.
    static const uint32_t Bass[4] = {110000, 87307, 130813, 97999};     // A2 F2 C3 G2
    static const uint32_t Melody[8] = {440000, 523251, 659255, 587330,  // A4 C5 E5 D5
                                       523251, 493883, 440000, 391995}; // C5 B4 A4 G4
    Audio audio;
    audio.SampleRate = TuneRate;
    audio.Channels = 2;
    const int total = SamplesPerBeat * Beats;
    audio.Samples.resize(static_cast<size_t>(total) * 2);

    uint32_t bassPhase = 0, melodyPhase = 0, kickPhase = 0, noise = 1;
    for (int n = 0; n < total; ++n) {
        const int beat = n / SamplesPerBeat;
        const int inBeat = n % SamplesPerBeat;
        const int halfBeat = SamplesPerBeat / 2;

        // Kick: a triangle falling from 150 Hz to 50 Hz, fading over a quarter beat.
        int32_t kick = 0;
        const int kickLength = SamplesPerBeat / 4;
        if (inBeat < kickLength) {
            const uint32_t hz = 50000 + 100000u * (kickLength - inBeat) / kickLength;
            kickPhase += PhaseStep(hz);
            kick = Triangle(kickPhase) * (kickLength - inBeat) / kickLength;
        } else {
            kickPhase = 0;
        }

        // Hi-hat: a short burst of noise on the off-beat.
        int32_t hat = 0;
        const int hatLength = SamplesPerBeat / 16;
        if (inBeat >= halfBeat && inBeat < halfBeat + hatLength) {
            noise = noise * 1664525u + 1013904223u;
            hat = (static_cast<int32_t>(noise >> 16) - 32768) * (halfBeat + hatLength - inBeat) /
                  hatLength / 3;
        }

        bassPhase += PhaseStep(Bass[(beat / 4) % 4]);
        const int32_t bass = Triangle(bassPhase) / 3;

        melodyPhase += PhaseStep(Melody[(n / halfBeat) % 8]);
        const int32_t envelope = SamplesPerBeat - (n % halfBeat) * 2; // falls over half a beat
        const int32_t melody = static_cast<int32_t>(static_cast<int64_t>(Square(melodyPhase)) *
                                                    envelope / SamplesPerBeat / 3);

        const int32_t center = kick * 3 / 4 + bass;
        audio.Samples[2 * n] = Clamp16(center + melody + hat / 2);
        audio.Samples[2 * n + 1] = Clamp16(center + melody / 2 + hat);
    }
    return audio;
}
