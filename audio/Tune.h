#pragma once

// The built-in tune that the host and the renderer play when no music is given.

#include "audio/Audio.h"

// A few seconds of beats and tones, stereo, 44100 Hz. Made with integer arithmetic only, so that
// every build produces the same samples.
Audio SynthesizeTune();
