#pragma once

// glowmote-render's help, made from its option table: as the parts the manual page sets (the
// usage, the description, the options by group and the notes after them), and as --help's text.

#include <string>
#include <vector>

struct HelpOption {
    std::string Name;     // "--audio"
    std::string Argument; // "FILE"; empty for a switch
    std::string Text;     // the description, its lines joined by single spaces
};

struct HelpGroup {
    std::string Title; // "Input", "Output (at least one of ...)"
    std::string Text;  // what the group says before its options, its lines joined
    std::vector<HelpOption> Options;
};

struct HelpText {
    std::string Usage;       // after "Usage: "
    std::string Description; // the paragraph before the first group, joined
    std::vector<HelpGroup> Groups;
    std::vector<std::string> Notes; // paragraphs after the last option: what this build lacks
};

HelpText RenderHelp();
// What --help prints.
std::string RenderHelpText();
