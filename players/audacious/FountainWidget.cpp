// FountainWidget: the frame timer, and the picture painted at a whole zoom.

#include "players/audacious/FountainWidget.h"

#include "offscreen/SoftwareCanvas.h"
#include "players/audacious/FountainRun.h"
#include "players/audacious/PictureScaling.h"

#include <QPainter>

namespace {

// About the display's rate; the frame step takes the real time elapsed, whatever the timer does.
constexpr int FrameIntervalMs = 16;

} // namespace

FountainWidget::FountainWidget(FountainRun& run, bool timed, QWidget* parent)
    : QWidget(parent), run_(run), timed_(timed) {
    setMinimumSize(CanvasWidth, CanvasHeight);
    // Every pixel is painted each time: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(FrameIntervalMs);
    run_.SetPresentListener(
        [this](const uint32_t* pixels, int32_t stride) { ShowPicture(pixels, stride); });
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Nothing may escape into Audacious's event loop; a failed frame is simply not shown.
        try {
            StepFrame(FrameClockTick());
        } catch (...) {
        }
    });
}

FountainWidget::~FountainWidget() {
    run_.SetPresentListener(nullptr);
}

void FountainWidget::ShowFountain() {
    error_.clear();
    UpdateTimer();
    update();
}

void FountainWidget::ShowError(const QString& text) {
    error_ = text;
    UpdateTimer();
    update();
}

void FountainWidget::StepFrame(uint32_t tick) {
    run_.Frame(tick);
    update();
}

void FountainWidget::ShowPicture(const uint32_t* pixels, int32_t stride) {
    if (frame_.size() != size()) {
        frame_ = QImage(size(), QImage::Format_RGB32);
        if (frame_.isNull()) {
            return; // no memory for this size: black until the next picture
        }
    }
    ZoomPicture(pixels, CanvasWidth, CanvasHeight, stride,
                reinterpret_cast<uint32_t*>(frame_.bits()), frame_.width(), frame_.height(),
                static_cast<int32_t>(frame_.bytesPerLine() / 4));
}

QSize FountainWidget::sizeHint() const {
    return {CanvasWidth, CanvasHeight};
}

void FountainWidget::UpdateTimer() {
    if (timed_ && isVisible() && error_.isEmpty() && run_.Started()) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

void FountainWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateTimer();
}

void FountainWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    UpdateTimer();
}

void FountainWidget::paintEvent(QPaintEvent*) {
    try {
        QPainter painter(this);
        if (!error_.isEmpty()) {
            painter.fillRect(rect(), Qt::black);
            painter.setPen(Qt::white);
            painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                             error_);
            return;
        }
        if (frame_.size() != size()) {
            painter.fillRect(rect(), Qt::black); // no picture yet at this size
        } else {
            painter.drawImage(0, 0, frame_);
        }
    } catch (...) {
        // A paint that fails leaves the widget as it was; the next frame paints again.
    }
}
