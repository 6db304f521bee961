#pragma once

// RecordingCanvas: a canvas that records what the frame step draws.

#include "drawing/TRect.h"
#include "fountain/FountainCanvas.h"

#include <cstdint>
#include <string>
#include <vector>

inline bool operator==(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

using DrawCall = AdditivePass;

// Keeps every call: the draws in order, and a letter per call ('D' draw, 'P' present, 'C' clear).
class RecordingCanvas final : public FountainCanvas {
  public:
    std::vector<DrawCall> Draws;
    std::string Events;

    void DrawPasses(std::span<const AdditivePass> passes) override {
        for (const AdditivePass& pass : passes) {
            Draws.push_back(pass);
            Events += 'D';
        }
    }
    void Present() override { Events += 'P'; }
    void Clear() override { Events += 'C'; }

    void Forget() {
        Draws.clear();
        Events.clear();
    }
};
