// The pool walk with NEON (64-bit ARM), one particle at a time: the SSE2 level's steps in NEON's
// operations, which are the same IEEE operations on the same numbers, so the results are the same
// to the bit.
#include "fountain/ParticleWalk.h"

#include "drawing/BlendKernels.h"
#include "fountain/InstructionSet.h"
#include "fountain/Round.h"

#if defined(GLOWMOTE_NEON)
#include <arm_neon.h>

namespace particle_walk {

namespace {

using namespace particle_drawing;

// A frame's motion and the in-range path's constants, made once per walk.
struct NeonSteps {
    float64x2_t Time;
    float64x2_t GravityStep; // in the high lane only matters
    float64x2_t Divisor;
    double SizeStep;
    float64x2_t FarEdges; // the surface's width and height
    float64x2_t PositionBound;
    float64x2_t SizeBound;
    float64x2_t WidthShareDivisors; // Size / 12 and Size / 255
    float64x2_t RoundingShift;
    int32x4_t IntegerLow;
    int32x4_t IntegerHigh;
    uint32x4_t ChannelBits;

    static NeonSteps For(const FrameMotion& motion) {
        const double edges[2] = {SurfaceWidth, SurfaceHeight};
        const double divisors[2] = {12, 255};
        const uint32_t bits[4] = {1, 2, 4, 0};
        return NeonSteps{vdupq_n_f64(motion.Time),
                         vdupq_n_f64(motion.GravityStep),
                         vdupq_n_f64(motion.Divisor),
                         motion.SizeStep,
                         vld1q_f64(edges),
                         vdupq_n_f64(InRangePositionBound),
                         vdupq_n_f64(InRangeSizeBound),
                         vld1q_f64(divisors),
                         vdupq_n_f64(::RoundingShift),
                         vdupq_n_s32(-InRangeIntegerBound),
                         vdupq_n_s32(InRangeIntegerBound),
                         vld1q_u32(bits)};
    }

    // Round's addition and subtraction of the shift, on two lanes; the values must be in range.
    int32x2_t RoundInRange(float64x2_t value) const {
        return vmovn_s64(vcvtq_s64_f64(vsubq_f64(vaddq_f64(value, RoundingShift), RoundingShift)));
    }

    // WriteParticlePassesGuarded's record for a particle none of whose numbers comes near a
    // guard, all guards tested at once; false, having written nothing, for any other.
    bool WriteInRange(const TParticle& particle, ParticlePasses& record) const {
        const float64x2_t position = vld1q_f64(&particle.X);
        const float64x2_t size = vdupq_n_f64(particle.Size);
        // Red, Green, Blue, Style.
        const int32x4_t integers = vld1q_s32(&particle.Red);
        // Magnitudes against the bounds (false for NaN), integers against theirs.
        const uint64x2_t inRangeNumbers = vandq_u64(vcltq_f64(vabsq_f64(position), PositionBound),
                                                    vcltq_f64(vabsq_f64(size), SizeBound));
        const uint32x4_t inRangeIntegers =
            vandq_u32(vcgtq_s32(integers, IntegerLow), vcltq_s32(integers, IntegerHigh));
        const uint32x4_t inRange =
            vandq_u32(vreinterpretq_u32_u64(inRangeNumbers), inRangeIntegers);
        if (vminvq_u32(inRange) != 0xFFFFFFFFu) [[unlikely]] {
            return false;
        }
        const float64x2_t widthShare = vdivq_f64(size, WidthShareDivisors);
        const float64x2_t sizeShare = vdupq_laneq_f64(widthShare, 1);
        const float64x2_t redGreen =
            vmulq_f64(sizeShare, vcvtq_f64_s64(vmovl_s32(vget_low_s32(integers))));
        const float64x2_t blueShare =
            vmulq_f64(sizeShare, vcvtq_f64_s64(vmovl_s32(vdup_laneq_s32(integers, 2))));
        const int32x2_t corner = RoundInRange(position);
        const int32x2_t redGreenStrength = RoundInRange(redGreen);
        // {width, blue strength}
        const int32x2_t widthBlue = RoundInRange(vcopyq_laneq_f64(blueShare, 0, widthShare, 0));
        const int32x4_t destRect =
            vcombine_s32(corner, vadd_s32(corner, vdup_lane_s32(widthBlue, 0)));
        const int32x4_t styleStrengths =
            vcombine_s32(vzip1_s32(vdup_laneq_s32(integers, 3), redGreenStrength),
                         vzip2_s32(redGreenStrength, widthBlue));
        static_assert(offsetof(ParticlePasses, Style) == offsetof(ParticlePasses, DestRect) + 16 &&
                      offsetof(ParticlePasses, Alpha) == offsetof(ParticlePasses, Style) + 4);
        vst1q_s32(&record.DestRect.Left, destRect);
        vst1q_s32(&record.Style, styleStrengths);
        record.Kept = vaddvq_u32(vandq_u32(vcgtzq_s32(integers), ChannelBits));
        return true;
    }

    bool Write(const TParticle& particle, ParticlePasses& record) const {
        if (!WriteInRange(particle, record)) [[unlikely]] {
            return WriteParticlePassesGuarded(particle, record);
        }
        return record.Kept != 0;
    }

    // As the SSE2 level's Update: X in the low lane, Y in the high one, the edge tests without
    // branches, and the general path where a lane lies beyond both its edges.
    void Move(TParticle& p) const {
        const float64x2_t speed = vld1q_f64(&p.VX);
        // The move uses the speeds from before this frame's gravity.
        const float64x2_t position = vaddq_f64(vld1q_f64(&p.X), vmulq_f64(speed, Time));
        const float64x2_t pulled = vcopyq_laneq_f64(vaddq_f64(speed, GravityStep), 0, speed, 0);
        vst1q_f64(&p.X, position);
        const double inset = p.Size / 25;
        const float64x2_t farEdge = vsubq_f64(FarEdges, vdupq_n_f64(inset));
        const uint64x2_t turnAtFar = vandq_u64(vcgeq_f64(position, farEdge), vcgtzq_f64(pulled));
        const uint64x2_t beyondNear = vclezq_f64(position);
        if (vmaxvq_u32(vreinterpretq_u32_u64(vandq_u64(turnAtFar, beyondNear))) != 0) [[unlikely]] {
            vst1q_f64(&p.VX, pulled);
            TurnAtEdgesInSequence(p, inset, vgetq_lane_f64(Divisor, 0));
        } else {
            const uint64x2_t turn = vorrq_u64(turnAtFar, vandq_u64(beyondNear, vcltzq_f64(pulled)));
            const float64x2_t turned = vdivq_f64(vnegq_f64(pulled), Divisor);
            vst1q_f64(&p.VX, vbslq_f64(turn, turned, pulled));
        }
        p.Size = p.Size - SizeStep;
        if (p.Size < SmallestLiveSize) {
            p.Alive = 0;
        }
    }
};

int32_t WalkPoolNeon(const WalkContext& walk) {
    return WalkEachSlot<false>(walk, NeonSteps::For(walk.Motion));
}

int32_t WalkPoolPartNeon(const WalkContext& walk) {
    return WalkEachSlot<true>(walk, NeonSteps::For(walk.Motion));
}

} // namespace

} // namespace particle_walk

#else

namespace particle_walk {
namespace {

int32_t WalkPoolNeon(const WalkContext& walk) {
    return WalkPoolPlain(walk);
}

int32_t WalkPoolPartNeon(const WalkContext& walk) {
    return WalkPoolPartPlain(walk);
}

} // namespace
} // namespace particle_walk

#endif

extern const InstructionSet NeonInstructionSet;
const InstructionSet NeonInstructionSet{SimdLevel::Neon, particle_walk::WalkPoolNeon,
                                        particle_walk::WalkPoolPartNeon,
                                        &blend_kernels::NeonKernels};
