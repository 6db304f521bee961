// SoftwareCanvas: the fountain's canvas over a software surface and the sprite sheet.

#include "offscreen/SoftwareCanvas.h"

#include <algorithm>
#include <cstring>

const std::array<uint32_t, 256>& RenderPalette() {
    static const std::array<uint32_t, 256> palette = [] {
        std::array<uint32_t, 256> entries{};
        size_t next = 0;
        for (uint32_t r = 0; r < 6; ++r) {
            for (uint32_t g = 0; g < 6; ++g) {
                for (uint32_t b = 0; b < 6; ++b) {
                    entries[next++] = (r * 51) << 16 | (g * 51) << 8 | b * 51;
                }
            }
        }
        for (uint32_t k = 1; next < entries.size(); ++k) {
            const uint32_t grey = (255 * k * 2 + 41) / 82; // round(255 k / 41)
            entries[next++] = grey << 16 | grey << 8 | grey;
        }
        return entries;
    }();
    return palette;
}

std::unique_ptr<LockableSurface>
SoftwareCanvas::PatternHost::CreatePatternSurface(int32_t width, int32_t height, bool) {
    auto surface = std::make_unique<SoftwareSurface>(width, height, format_);
    if (format_ == PixelFormat::Pal8) {
        surface->SetPalette(RenderPalette());
    }
    return surface;
}

SoftwareCanvas::SoftwareCanvas(PixelFormat format)
    : surface_(CanvasWidth, CanvasHeight, format), host_(format) {
    if (format == PixelFormat::Pal8) {
        surface_.SetPalette(RenderPalette());
    }
    // What the drawing control reports once its drawing surface exists.
    SetUpParticleItem(sheet_);
    sheet_.DrawingObjectsCreated(host_);
    sheet_.DrawingSurfacesRestored(host_);
}

SoftwareCanvas::~SoftwareCanvas() = default;

int32_t SoftwareCanvas::DrawOnThreads(int32_t threads, int32_t walkers) {
    frames_.reset();
    ParticleRowSource source;
    if (threads > 1 && sheet_.ShareForRows(source)) {
        frames_ = FrameDrawing::Create(threads, walkers < 0 ? WalkingThreadsFor(threads) : walkers,
                                       surface_.Width(), surface_.Height(), surface_.Format(),
                                       source, [this](int64_t tag, const SoftwareSurface& picture) {
                                           if (pictureListener_) {
                                               pictureListener_(tag, picture);
                                           }
                                       });
    }
    threaded_ = frames_ != nullptr;
    choice_ = ThreadsOrCaller();
    return frames_ != nullptr ? threads : 1;
}

PoolWalker* SoftwareCanvas::Walker() {
    return threaded_ && frames_->WalksOnThreads() ? frames_.get() : nullptr;
}

void SoftwareCanvas::Flush() {
    if (frames_ != nullptr) {
        frames_->Flush();
    }
}

// Every row between the rectangles' clamped edges: more than is drawn at times (a rectangle off
// to the side, or empty), which costs a few rows of clearing zeros, never a row left uncleared.
void SoftwareCanvas::NoteDrawn(const TRect& rect) {
    const int32_t height = surface_.Height();
    const int32_t top = rect.Top < 0 ? 0 : rect.Top > height ? height : rect.Top;
    const int32_t bottom = rect.Bottom < 0 ? 0 : rect.Bottom > height ? height : rect.Bottom;
    drawnTop_ = top < drawnTop_ ? top : drawnTop_;
    drawnBottom_ = bottom > drawnBottom_ ? bottom : drawnBottom_;
}

// Where threads draw, each pass goes with the frame's particles as a particle of one pass.
void SoftwareCanvas::DrawPasses(std::span<const AdditivePass> passes) {
    if (threaded_) {
        for (const AdditivePass& pass : passes) {
            const ParticlePasses particle = ParticleOfOnePass(pass);
            frames_->Draw(std::span<const ParticlePasses>(&particle, 1));
        }
        return;
    }
    for (const AdditivePass& pass : passes) {
        NoteDrawn(pass.DestRect);
    }
    sheet_.DrawPasses(surface_, passes);
}

void SoftwareCanvas::DrawParticles(std::span<const ParticlePasses> particles) {
    if (threaded_) {
        frames_->Draw(particles);
        return;
    }
    // The rows of all of them at once: clamping the outermost edges is clamping each.
    int32_t top = INT32_MAX;
    int32_t bottom = INT32_MIN;
    for (const ParticlePasses& particle : particles) {
        top = std::min(top, particle.DestRect.Top);
        bottom = std::max(bottom, particle.DestRect.Bottom);
    }
    if (!particles.empty()) {
        NoteDrawn(TRect{0, top, 0, bottom});
    }
    sheet_.DrawParticles(surface_, particles);
}

void SoftwareCanvas::Present() {
    const bool later = lookAtNext_ && pictureListener_;
    lookAtNext_ = false;
    if (threaded_) {
        using Show = FrameDrawing::Show;
        if (listener_) {
            frames_->Flush(); // the pictures owed from before go first
        }
        const SoftwareSurface* picture = frames_->EndFrame(listener_ ? Show::Now
                                                           : later   ? Show::Later
                                                                     : Show::No,
                                                           lookTag_);
        if (listener_) {
            listener_(*picture);
            if (later) {
                pictureListener_(lookTag_, *picture);
            }
        }
    } else {
        if (listener_) {
            listener_(surface_);
        }
        if (later) {
            pictureListener_(lookTag_, surface_);
        }
    }
    if (frames_ != nullptr) {
        const bool next = choice_.Next(ThreadsOrCaller::Clock::now());
        if (threaded_ && !next) {
            // The pictures owed by the threads go before those of the frames drawn here.
            frames_->Flush();
        }
        threaded_ = next;
    }
}

// Raw value 0 is all bits clear in every format; row by row, as SoftwareSurface::Fill(0) would,
// but without a call per pixel.
void SoftwareCanvas::Clear() {
    const int32_t top = drawnTop_;
    const int32_t bottom = drawnBottom_;
    drawnTop_ = INT32_MAX;
    drawnBottom_ = 0;
    const SurfaceView& view = surface_.View();
    const size_t rowBytes = static_cast<size_t>(view.Width) * (view.BitCount / 8);
    for (int32_t y = top; y < bottom; ++y) {
        std::memset(PixelAddress(view, 0, y), 0, rowBytes);
    }
}
