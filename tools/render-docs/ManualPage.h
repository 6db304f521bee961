#pragma once

// glowmote-render's manual page (section 1, man macros), made from its help (RenderHelp()).

#include "tools/render/command/RenderHelp.h"
#include "tools/render-docs/ReadmeExamples.h"

#include <string>
#include <string_view>
#include <vector>

// `moduleFolder`: where the FFmpeg module is installed under /usr
// ("lib/x86_64-linux-gnu/glowmote"); empty for a build without it.
std::string ManualPage(const HelpText& help, const std::vector<ExampleBlock>& examples,
                       std::string_view version, std::string_view moduleFolder = {});
