#pragma once

// glowmote-render's bash completion, made from its help text: the options, and after each the
// kind of value it takes (files by their extensions, folders, a word from a list).

#include "tools/render-docs/HelpOptions.h"

#include <string>

std::string BashCompletion(const HelpText& help);
