#pragma once

#include "drawing/TRect.h"
#include "fountain/FountainCanvas.h"

#include <cstdint>
#include <string>
#include <vector>

inline bool operator==(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

struct DrawCall {
    TRect DestRect;
    int32_t PatternIndex;
    int32_t Alpha;
};

// Keeps every call: the draws in order, and a letter per call ('D' draw, 'P' present, 'C' clear).
class RecordingCanvas final : public FountainCanvas {
  public:
    std::vector<DrawCall> Draws;
    std::string Events;

    void DrawAdditive(const TRect& destRect, int32_t patternIndex, int32_t alpha) override {
        Draws.push_back({destRect, patternIndex, alpha});
        Events += 'D';
    }
    void Present() override { Events += 'P'; }
    void Clear() override { Events += 'C'; }

    void Forget() {
        Draws.clear();
        Events.clear();
    }
};
