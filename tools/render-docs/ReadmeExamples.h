#pragma once

// The README's examples of glowmote-render, for the manual page: its shell blocks' comments and
// glowmote-render commands, in order.

#include <string>
#include <vector>

struct ExampleBlock {
    std::string Prose;                 // the comment lines before the commands, joined
    std::vector<std::string> Commands; // each with its trailing comment, as written
};

// Every ```sh block of the README that runs glowmote-render, split where a comment follows a
// command, with the other steps among its commands (a cp that makes the file it reads); blocks
// with no glowmote-render are left out.
std::vector<ExampleBlock> ReadmeExamples(const std::string& readme);
