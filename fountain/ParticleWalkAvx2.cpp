// Each function here carries its own AVX2 target, so nothing shared with the other files can be
// emitted in an AVX2 form; WalkPoolAvx2 is called only where the processor has AVX2.
#include "fountain/ParticleWalk.h"

#include "drawing/BlendKernels.h"
#include "fountain/InstructionSet.h"
#include "fountain/Round.h"

#if defined(GLOWMOTE_AVX2) && defined(GLOWMOTE_SSE2)
#include <immintrin.h>

namespace particle_walk {

namespace {

// Four live particles at a time, on four lanes of AVX2 vectors: a full pool is mostly such groups.
// Each lane does exactly what WriteInRangeParticlePasses and Update do for one particle, in the
// same operations, so the results are the same to the bit. A group in which any particle is free,
// comes near a drawing guard or would take the general path at the edges is left to WalkSlot,
// untouched.

constexpr size_t GroupSize = 4;
static_assert(ParticleCount % GroupSize == 0);

// The per-frame numbers and the constants, in all four lanes.
struct GroupConstants {
    __m256d Time;
    __m256d GravityStep;
    __m256d Divisor;
    __m256d SizeStep;
    __m256d SignBits;
    __m256d PositionBound;
    __m256d SizeBound;
    __m256d RoundingShift;
    __m256d SurfaceWidth;
    __m256d SurfaceHeight;
    __m256d SmallestLiveSize;
    __m128i IntegerBias;
    __m128i IntegerLimit;
};

[[gnu::target("avx2")]] inline __m256d BothHalves(const double* low, const double* high) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(low)), _mm_loadu_pd(high), 1);
}

[[gnu::target("avx2")]] inline __m128i RoundFour(__m256d value, const GroupConstants& k) {
    return _mm256_cvttpd_epi32(
        _mm256_sub_pd(_mm256_add_pd(value, k.RoundingShift), k.RoundingShift));
}

// The lanes hold the particles in the order 0, 2, 1, 3, which is what the in-lane unpacks of AVX
// give; every vector below keeps that order.
[[gnu::target("avx2"), gnu::always_inline]] inline bool
WalkGroup(TParticle* group, ParticlePasses* records, WalkBatch& batch, const GroupConstants& k) {
    using namespace particle_drawing;
    TParticle& p0 = group[0];
    TParticle& p1 = group[1];
    TParticle& p2 = group[2];
    TParticle& p3 = group[3];
    const __m256d xy01 = BothHalves(&p0.X, &p1.X);
    const __m256d xy23 = BothHalves(&p2.X, &p3.X);
    const __m256d v01 = BothHalves(&p0.VX, &p1.VX);
    const __m256d v23 = BothHalves(&p2.VX, &p3.VX);
    const __m256d x = _mm256_unpacklo_pd(xy01, xy23);
    const __m256d y = _mm256_unpackhi_pd(xy01, xy23);
    const __m256d vx = _mm256_unpacklo_pd(v01, v23);
    const __m256d vy = _mm256_unpackhi_pd(v01, v23);
    const __m256d size =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadh_pd(_mm_load_sd(&p0.Size), &p2.Size)),
                             _mm_loadh_pd(_mm_load_sd(&p1.Size), &p3.Size), 1);
    // Red, Green, Blue, Style of each particle, and then each field of the four.
    const __m128i i0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p0.Red));
    const __m128i i1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p1.Red));
    const __m128i i2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p2.Red));
    const __m128i i3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p3.Red));
    const __m128i redGreen02 = _mm_unpacklo_epi32(i0, i2);
    const __m128i redGreen13 = _mm_unpacklo_epi32(i1, i3);
    const __m128i blueStyle02 = _mm_unpackhi_epi32(i0, i2);
    const __m128i blueStyle13 = _mm_unpackhi_epi32(i1, i3);
    const __m128i red = _mm_unpacklo_epi64(redGreen02, redGreen13);
    const __m128i green = _mm_unpackhi_epi64(redGreen02, redGreen13);
    const __m128i blue = _mm_unpacklo_epi64(blueStyle02, blueStyle13);
    const __m128i style = _mm_unpackhi_epi64(blueStyle02, blueStyle13);

    // The drawing guards of WriteInRangeParticlePasses.
    const __m256d inRangeNumbers = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(k.SignBits, x), k.PositionBound, _CMP_LT_OQ),
                      _mm256_cmp_pd(_mm256_andnot_pd(k.SignBits, y), k.PositionBound, _CMP_LT_OQ)),
        _mm256_cmp_pd(_mm256_andnot_pd(k.SignBits, size), k.SizeBound, _CMP_LT_OQ));
    const auto inRangeIntegers = [&k](__m128i integers) {
        return _mm_cmplt_epi32(_mm_add_epi32(integers, k.IntegerBias), k.IntegerLimit);
    };
    const __m128i inRange = _mm_and_si128(_mm_and_si128(inRangeIntegers(i0), inRangeIntegers(i1)),
                                          _mm_and_si128(inRangeIntegers(i2), inRangeIntegers(i3)));

    // Update's motion and edge tests.
    const __m256d movedX = _mm256_add_pd(x, _mm256_mul_pd(vx, k.Time));
    const __m256d movedY = _mm256_add_pd(y, _mm256_mul_pd(vy, k.Time));
    const __m256d pulledY = _mm256_add_pd(vy, k.GravityStep);
    const __m256d inset = _mm256_div_pd(size, _mm256_set1_pd(25));
    const __m256d zero = _mm256_setzero_pd();
    const __m256d farTurnX =
        _mm256_and_pd(_mm256_cmp_pd(movedX, _mm256_sub_pd(k.SurfaceWidth, inset), _CMP_GE_OQ),
                      _mm256_cmp_pd(vx, zero, _CMP_GT_OQ));
    const __m256d farTurnY =
        _mm256_and_pd(_mm256_cmp_pd(movedY, _mm256_sub_pd(k.SurfaceHeight, inset), _CMP_GE_OQ),
                      _mm256_cmp_pd(pulledY, zero, _CMP_GT_OQ));
    const __m256d nearX = _mm256_cmp_pd(movedX, zero, _CMP_LE_OQ);
    const __m256d nearY = _mm256_cmp_pd(movedY, zero, _CMP_LE_OQ);
    const __m256d bothEdges =
        _mm256_or_pd(_mm256_and_pd(farTurnX, nearX), _mm256_and_pd(farTurnY, nearY));
    if ((_mm256_movemask_pd(inRangeNumbers) != 15) |
        (_mm_movemask_ps(_mm_castsi128_ps(inRange)) != 15) | (_mm256_movemask_pd(bothEdges) != 0))
        [[unlikely]] {
        return false;
    }

    // The turns, the shrinking, and the stores back (the passes below use the loaded numbers).
    const __m256d signBits = k.SignBits;
    const __m256d turnX =
        _mm256_or_pd(farTurnX, _mm256_and_pd(nearX, _mm256_cmp_pd(vx, zero, _CMP_LT_OQ)));
    const __m256d turnY =
        _mm256_or_pd(farTurnY, _mm256_and_pd(nearY, _mm256_cmp_pd(pulledY, zero, _CMP_LT_OQ)));
    const __m256d newVX =
        _mm256_blendv_pd(vx, _mm256_div_pd(_mm256_xor_pd(vx, signBits), k.Divisor), turnX);
    const __m256d newVY = _mm256_blendv_pd(
        pulledY, _mm256_div_pd(_mm256_xor_pd(pulledY, signBits), k.Divisor), turnY);
    const __m256d newSize = _mm256_sub_pd(size, k.SizeStep);
    const __m256d position01 = _mm256_unpacklo_pd(movedX, movedY);
    const __m256d position23 = _mm256_unpackhi_pd(movedX, movedY);
    const __m256d speed01 = _mm256_unpacklo_pd(newVX, newVY);
    const __m256d speed23 = _mm256_unpackhi_pd(newVX, newVY);
    _mm_storeu_pd(&p0.X, _mm256_castpd256_pd128(position01));
    _mm_storeu_pd(&p1.X, _mm256_extractf128_pd(position01, 1));
    _mm_storeu_pd(&p2.X, _mm256_castpd256_pd128(position23));
    _mm_storeu_pd(&p3.X, _mm256_extractf128_pd(position23, 1));
    _mm_storeu_pd(&p0.VX, _mm256_castpd256_pd128(speed01));
    _mm_storeu_pd(&p1.VX, _mm256_extractf128_pd(speed01, 1));
    _mm_storeu_pd(&p2.VX, _mm256_castpd256_pd128(speed23));
    _mm_storeu_pd(&p3.VX, _mm256_extractf128_pd(speed23, 1));
    const __m128d size02 = _mm256_castpd256_pd128(newSize);
    const __m128d size13 = _mm256_extractf128_pd(newSize, 1);
    _mm_storel_pd(&p0.Size, size02);
    _mm_storeh_pd(&p2.Size, size02);
    _mm_storel_pd(&p1.Size, size13);
    _mm_storeh_pd(&p3.Size, size13);
    const int retired = _mm256_movemask_pd(_mm256_cmp_pd(newSize, k.SmallestLiveSize, _CMP_LT_OQ));
    if (retired != 0) [[unlikely]] {
        TParticle* const laneParticles[GroupSize] = {&p0, &p2, &p1, &p3};
        for (size_t lane = 0; lane < GroupSize; ++lane) {
            if ((retired >> lane) & 1) {
                laneParticles[lane]->Alive = 0;
            }
        }
    }
    batch.Live +=
        static_cast<int32_t>(GroupSize) - __builtin_popcount(static_cast<unsigned>(retired));
    // The records.
    const __m256d sizeShare = _mm256_div_pd(size, _mm256_set1_pd(255));
    const __m128i cornerX = RoundFour(x, k);
    const __m128i cornerY = RoundFour(y, k);
    const __m128i width = RoundFour(_mm256_div_pd(size, _mm256_set1_pd(12)), k);
    const __m128i redStrength = RoundFour(_mm256_mul_pd(sizeShare, _mm256_cvtepi32_pd(red)), k);
    const __m128i greenStrength = RoundFour(_mm256_mul_pd(sizeShare, _mm256_cvtepi32_pd(green)), k);
    const __m128i blueStrength = RoundFour(_mm256_mul_pd(sizeShare, _mm256_cvtepi32_pd(blue)), k);
    const __m128i leftTop02 = _mm_unpacklo_epi32(cornerX, cornerY);
    const __m128i leftTop13 = _mm_unpackhi_epi32(cornerX, cornerY);
    const __m128i rightBottom02 =
        _mm_unpacklo_epi32(_mm_add_epi32(cornerX, width), _mm_add_epi32(cornerY, width));
    const __m128i rightBottom13 =
        _mm_unpackhi_epi32(_mm_add_epi32(cornerX, width), _mm_add_epi32(cornerY, width));
    // {Style, red, green, blue strength} of each particle: particles 0 and 2 from the unpacked
    // low halves, 1 and 3 from the high.
    const __m128i styleRed02 = _mm_unpacklo_epi32(style, redStrength);
    const __m128i styleRed13 = _mm_unpackhi_epi32(style, redStrength);
    const __m128i greenBlue02 = _mm_unpacklo_epi32(greenStrength, blueStrength);
    const __m128i greenBlue13 = _mm_unpackhi_epi32(greenStrength, blueStrength);
    ParticlePasses* next = records;
    const auto write = [&next](__m128i integers, __m128i destRect, __m128i styleStrengths) {
        const uint32_t kept = KeptChannels(integers);
        WriteInRangeRecord(*next, destRect, styleStrengths, kept);
        next += kept != 0;
    };
    write(i0, _mm_unpacklo_epi64(leftTop02, rightBottom02),
          _mm_unpacklo_epi64(styleRed02, greenBlue02));
    write(i1, _mm_unpacklo_epi64(leftTop13, rightBottom13),
          _mm_unpacklo_epi64(styleRed13, greenBlue13));
    write(i2, _mm_unpackhi_epi64(leftTop02, rightBottom02),
          _mm_unpackhi_epi64(styleRed02, greenBlue02));
    write(i3, _mm_unpackhi_epi64(leftTop13, rightBottom13),
          _mm_unpackhi_epi64(styleRed13, greenBlue13));
    batch.Count += static_cast<size_t>(next - records);
    return true;
}

// Four live particles at a time where it can.
template <bool InPart> [[gnu::target("avx2")]] int32_t WalkGroups(const WalkContext& walk) {
    const FrameMotion& motion = walk.Motion;
    GroupConstants k{_mm256_set1_pd(motion.Time),
                     _mm256_set1_pd(motion.GravityStep),
                     _mm256_set1_pd(motion.Divisor),
                     _mm256_set1_pd(motion.SizeStep),
                     _mm256_set1_pd(-0.0),
                     _mm256_set1_pd(particle_drawing::InRangePositionBound),
                     _mm256_set1_pd(particle_drawing::InRangeSizeBound),
                     _mm256_set1_pd(::RoundingShift),
                     _mm256_set1_pd(SurfaceWidth),
                     _mm256_set1_pd(SurfaceHeight),
                     _mm256_set1_pd(SmallestLiveSize),
                     _mm_set1_epi32(particle_drawing::InRangeIntegerBias),
                     _mm_set1_epi32(particle_drawing::InRangeIntegerLimit)};
    // As with InRangeConstants: kept from being rebuilt for every group.
    particle_drawing::HideValues(k.Time, k.GravityStep, k.Divisor, k.SizeStep, k.SignBits,
                                 k.PositionBound, k.SizeBound, k.RoundingShift, k.SurfaceWidth,
                                 k.SurfaceHeight, k.SmallestLiveSize, k.IntegerBias,
                                 k.IntegerLimit);
    const Sse2Steps steps = Sse2Steps::For(motion);
    WalkBatch batch;
    TParticle* const particles = walk.State.Particles;
    static_assert(PartAlignment % GroupSize == 0);
    // Read once: the stores to the particles could otherwise be taken to change them.
    const size_t begin = InPart ? walk.First : 0;
    const size_t end = InPart ? walk.End : static_cast<size_t>(ParticleCount);
    for (size_t first = begin; first < end; first += GroupSize) {
        TParticle* const group = particles + first;
        const int32_t alive0 = group[0].Alive;
        const int32_t alive1 = group[1].Alive;
        const int32_t alive2 = group[2].Alive;
        const int32_t alive3 = group[3].Alive;
        if ((alive0 != 0) & (alive1 != 0) & (alive2 != 0) & (alive3 != 0)) {
            MakeRoomForRecords(walk, batch, GroupSize);
            if (WalkGroup(group, walk.Records + batch.Count, batch, k)) [[likely]] {
                continue;
            }
        } else if ((alive0 | alive1 | alive2 | alive3) == 0 && FreeSlotsDone<InPart>(walk)) {
            continue; // four free slots and nothing left to launch
        }
        for (size_t slot = 0; slot < GroupSize; ++slot) {
            WalkSlot<InPart>(walk, steps, group[slot], batch);
        }
    }
    HandOverRecords(walk, batch);
    return batch.Live;
}

[[gnu::target("avx2")]] int32_t WalkPoolAvx2(const WalkContext& walk) {
    return WalkGroups<false>(walk);
}

[[gnu::target("avx2")]] int32_t WalkPoolPartAvx2(const WalkContext& walk) {
    return WalkGroups<true>(walk);
}

} // namespace

} // namespace particle_walk

#else

namespace particle_walk {
namespace {

int32_t WalkPoolAvx2(const WalkContext& walk) {
    return WalkPoolSse2(walk);
}

int32_t WalkPoolPartAvx2(const WalkContext& walk) {
    return WalkPoolPartSse2(walk);
}

} // namespace
} // namespace particle_walk

#endif

extern const InstructionSet Avx2InstructionSet;
const InstructionSet Avx2InstructionSet{SimdLevel::Avx2, particle_walk::WalkPoolAvx2,
                                        particle_walk::WalkPoolPartAvx2,
                                        &blend_kernels::Avx2Kernels};
