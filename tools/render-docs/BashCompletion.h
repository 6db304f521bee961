#pragma once

// glowmote-render's bash completion, made from its option table: the options, and after each the
// kind of value it takes (files by their extensions, folders, a word from a list).

#include <string>

std::string BashCompletion();
