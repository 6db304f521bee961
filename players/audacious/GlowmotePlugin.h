#pragma once

// GlowmotePlugin: the visualization plug-in Audacious loads, its one instance and its callbacks.

#include <libaudcore/plugin.h>

// Every callback catches everything: Audacious is a program we do not own.
class GlowmotePlugin : public VisPlugin {
  public:
    GlowmotePlugin();

    bool init() override;
    void cleanup() override;

    // The widget is made when the plug-in is enabled in the Qt interface and destroyed by it
    // when the plug-in is disabled or its dock closed: each one is a run, as the DLL's Init.
    void* get_qt_widget() override;

    // Audacious clears at a stop and a new song; the DLL's fountain knows no such moment and
    // goes on with the last level, so this keeps everything as it is.
    void clear() override {}

    void render_multi_pcm(const float* pcm, int channels) override;

  private:
    // Audacious hands over this many frames at a time.
    static constexpr int PcmFrames = 512;
};

// What Audacious looks up in the library, its only export.
extern __attribute__((visibility("default"))) GlowmotePlugin aud_plugin_instance;
