#pragma once

// glowmote-render's help text read back as its parts: the usage line, the description, the
// options by group, and the notes after them. The manual page and the shell completion are made
// from these, so that neither can list an option that --help does not.

#include <string>
#include <vector>

struct HelpOption {
    std::string Name;                 // "--audio"
    std::string Argument;             // "FILE"; empty for a switch
    std::string Text;                 // the description, its lines joined by single spaces
    std::vector<std::string> Aliases; // other names given as "(also --wav FILE)"
};

struct HelpGroup {
    std::string Title; // "Input", "Output (at least one of ...)"
    std::string Text;  // what the group says before its options, indented by two spaces
    std::vector<HelpOption> Options;
};

struct HelpText {
    std::string Usage;       // after "Usage: "
    std::string Description; // the paragraph before the first group, joined
    std::vector<HelpGroup> Groups;
    std::vector<std::string> Notes; // paragraphs after the last option
};

// False with a reason when a line fits none of the help text's shapes.
bool ParseHelpText(const std::string& help, HelpText& parsed, std::string& error);
