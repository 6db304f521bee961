#pragma once

// BandedDrawing: a software surface drawn in horizontal bands by a small pool of threads.

#include "drawing/DrawParticles.h"
#include "drawing/ParticlePasses.h"
#include "drawing/SurfaceView.h"

#include <cstdint>
#include <memory>
#include <span>

// Draws particles onto one surface with `threads` workers, each owning a band of whole rows: every
// pixel belongs to one band at a time and gets its passes in order, so the picture is the one a
// single thread draws, to the byte. The calling thread only queues work and goes on (the fountain
// walks the next particles, or the next frame, meanwhile); Finish waits for the picture. The bands
// follow where the last frames drew, so that each worker has about as much to do.
//
// Where threads are not built (the Windows build of the renderer, the page), Create gives null
// and the caller draws on its own thread.
class BandedDrawing {
  public:
    // Null for fewer than two threads, or where threads are not built. `dest` and what `source`
    // names must stay in place, and nothing else may write `dest`, while the object lives.
    static std::unique_ptr<BandedDrawing> Create(int32_t threads, const SurfaceView& dest,
                                                 const ParticleRowSource& source);
    virtual ~BandedDrawing() = default;

    // Queues the particles (copied) to be drawn after everything queued before.
    virtual void Draw(std::span<const ParticlePasses> particles) = 0;
    // Queues the clear to raw value 0 of the rows [top, bottom) and of every row the particles
    // since the last clear were drawn in, and moves the bands to where they were drawn.
    virtual void Clear(int32_t top, int32_t bottom) = 0;
    // Returns when everything queued is drawn.
    virtual void Finish() = 0;
};

// The threads `--threads` gives by default: two where the processor has a core for each beside
// the walking thread, else one.
int32_t DefaultDrawingThreads();
