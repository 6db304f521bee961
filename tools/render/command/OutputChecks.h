#pragma once

// The checks of a run's outputs, made before anything is read, written or removed.

#include "tools/render/command/RenderOptions.h"

#include <string>
#include <string_view>

// Whether `name` is one that --out writes: "frame-", five digits or more, ".png".
bool IsFrameFileName(std::string_view name);

enum class OutputCheck { Fine, Unwritable, SameFile };

// Each output's folder exists (for --out: it or the folder it is made in) and can be written in,
// no output names a folder, no output is an input (the same file, also through another name or a
// link) and no two outputs name one file. Otherwise the first fault, with a line naming it.
OutputCheck CheckOutputs(const RenderOptions& options, std::string& error);
