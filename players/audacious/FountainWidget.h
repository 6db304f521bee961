#pragma once

// FountainWidget: the fountain in a Qt widget that Audacious docks.

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class FountainRun;

// Shows a FountainRun's picture at the largest whole zoom that fits, centred on black, with
// sharp pixels; or, in its place, a text saying why the fountain does not run. With `timed`, a
// timer of about 60 Hz runs one frame step at the frame clock's reading while the widget is
// shown; without, the owner calls StepFrame (the tests, with a clock of their own).
class FountainWidget : public QWidget {
  public:
    FountainWidget(FountainRun& run, bool timed, QWidget* parent = nullptr);
    ~FountainWidget() override;

    void ShowFountain();
    void ShowError(const QString& text);
    bool ShowsError() const { return !error_.isEmpty(); }

    // One frame step at `tick`, then a repaint.
    void StepFrame(uint32_t tick);
    // A picture of the fountain (CanvasWidth by CanvasHeight, `stride` pixels a row) zoomed into
    // the widget's pixels, for the next paint; what the run's present calls.
    void ShowPicture(const uint32_t* pixels, int32_t stride);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    FountainRun& run_;
    bool timed_;
    QTimer timer_;
    QString error_;
    QImage frame_; // the widget's pixels, made again only when its size changes

    void UpdateTimer();
};
