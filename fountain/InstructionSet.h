#pragma once

// InstructionSet: one level's fast paths in one table, and the table in use.

#include "processor/ProcessorFeatures.h"

#include <cstdint>
#include <span>

namespace blend_kernels {
struct KernelTable;
}
namespace particle_walk {
struct WalkContext;
}

// Everything a level brings, as pixman's implementations do: the pool walk, and the blend's
// kernels (a kernel per destination layout and the stacked rows that add a particle's passes in
// one sweep). Each level's table is defined in its walk's file (fountain/ParticleWalk*.cpp,
// declared extern there, as a const object would otherwise be the file's own), beside its kernels'
// file (drawing/BlendKernels*.cpp); a build without the instruction set fills it with a lower
// level's code. It lives here, above the drawing, because it holds both layers'
// code; the drawing is handed its part (UseBlendKernels).
struct InstructionSet {
    SimdLevel Level;
    // Every slot of the pool; returns the live particles after the walk.
    int32_t (*WalkPool)(const particle_walk::WalkContext& walk);
    // The slots of a part (WalkPoolPart); returns its live particles after the walk.
    int32_t (*WalkPoolPart)(const particle_walk::WalkContext& walk);
    const blend_kernels::KernelTable* Kernels;
};

// Every level's table, whether the processor runs it or not (see SimdLevelRuns).
std::span<const InstructionSet* const> InstructionSets();

// The table the fountain and the blends use: at the first call that of ChosenSimdLevel (the
// processor's best unless GLOWMOTE_SIMD lowers it), whose kernels it then hands to the drawing.
// Until then the blends take the plain kernels, which draw the same pixels.
const InstructionSet& InstructionSetInUse();

// Puts another level's table in use, walk and kernels together (for tests and benchmarks): that
// of NearestRunningSimdLevel on this processor. Returns the level now in use.
SimdLevel UseInstructionSet(SimdLevel level);
