// audacious_level_rule: the plug-in's level byte for each float sample read from standard input
// (one float's bit pattern in hex a line), one decimal byte a line, for the page's rule to be
// checked against.

#include "players/audacious/PcmLevel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

int main() {
    unsigned long bits = 0;
    while (std::scanf("%lx", &bits) == 1) {
        const auto pattern = static_cast<uint32_t>(bits);
        float sample = 0;
        std::memcpy(&sample, &pattern, sizeof sample);
        std::printf("%u\n", static_cast<unsigned>(PcmLevelSample(&sample, 1, 1)));
    }
    return 0;
}
