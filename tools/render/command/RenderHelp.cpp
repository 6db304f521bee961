// glowmote-render's help from its option table: the groups' titles and words are here, each
// option's description is in its row.

#include "tools/render/command/RenderHelp.h"

#include "tools/render/command/RenderOptions.h"

#include <string_view>

namespace {

// Builds the help in two forms from the same data: RenderHelp as separate parts, RenderHelpText as
// finished text. Both go through Groups in order and pick each group's rows from the option table,
// so rows keep their table order within a group. The parts have their lines run together by
// Joined, while the finished text keeps its line breaks and indents the further lines with
// Indented. What the build cannot write comes last in both.
constexpr std::string_view Usage = "glowmote-render [options]";
constexpr std::string_view Description =
    "Runs the gLoWmoTE particle fountain, with the plug-in's own fountain and drawing code, on a\n"
    "400 by 300 software surface, and writes what it shows. The same options give the same bytes.";

// The column where every option's description starts (and where its further lines are indented
// to).
constexpr size_t DescriptionColumn = 21;

struct GroupWords {
    OptionGroup Group;
    std::string_view Title;
    // Before the group's options, indented by two spaces.
    std::string_view Text;
};

// The groups appear in this order. A row whose group has no entry here would be in neither form of
// the help.
constexpr GroupWords Groups[] = {
    {OptionGroup::Input, "Input", ""},
    {OptionGroup::Time, "Time", ""},
    {OptionGroup::Drawing, "Drawing", ""},
    {OptionGroup::Output, "Output (at least one of {outputs})",
     "Each file is written under a temporary name beside it and takes its own name only when the\n"
     "whole run is complete: a run that fails or is stopped (Ctrl-C: exit status 130, SIGTERM: "
     "143)\n"
     "leaves earlier files of those names as they were. No output may be one of the inputs."},
    {OptionGroup::Other, "Other", ""},
};

// Replaces the first "{outputs}" mark with the names from RunOutputNames; a title without the mark
// comes back unchanged.
std::string Title(std::string_view title) {
    constexpr std::string_view Outputs = "{outputs}";
    std::string text(title);
    if (const size_t at = text.find(Outputs); at != std::string::npos) {
        text.replace(at, Outputs.size(), RunOutputNames(", "));
    }
    return text;
}

// A row may make its text by a function, which then takes precedence over the fixed text.
std::string OptionHelp(const OptionRow& row) {
    return row.HelpOf != nullptr ? row.HelpOf() : std::string(row.Help);
}

// The lines of `text` joined by single spaces, as the manual page runs them on.
std::string Joined(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A blank line has no character to find, and the npos that results is cut to the line's
        // size, as remove_prefix must not go past the end.
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        // Blank lines add no space of their own: "a", an empty line and "  b" give "a b".
        if (!out.empty() && !line.empty()) {
            out += ' ';
        }
        out += line;
        // Without the test for npos, adding 1 would wrap to 0 and the last line would be read
        // again without end.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return out;
}

// `text` with each line after the first started by `indent`.
std::string Indented(std::string_view text, std::string_view indent) {
    std::string out;
    // The indent follows every newline, even a last one, so the callers add the closing newline
    // after this call.
    for (const char c : text) {
        out += c;
        if (c == '\n') {
            out += indent;
        }
    }
    return out;
}

// What this build cannot write, one line each.
std::vector<std::string> MissingOutputs() {
    std::vector<std::string> lines;
    for (const OptionRow* output : OutputRows()) {
        if (!output->Writes.empty()) {
            lines.push_back("This build cannot write " + std::string(output->Writes) + ": " +
                            std::string(output->Name) + " is refused.");
        }
    }
    return lines;
}

} // namespace

HelpText RenderHelp() {
    HelpText help;
    help.Usage = Usage;
    help.Description = Joined(Description);
    for (const GroupWords& words : Groups) {
        HelpGroup group{Title(words.Title), Joined(words.Text), {}};
        for (const OptionRow& row : RenderOptionTable()) {
            if (row.Group == words.Group) {
                group.Options.push_back(
                    {std::string(row.Name), std::string(row.Argument), Joined(OptionHelp(row))});
            }
        }
        help.Groups.push_back(std::move(group));
    }
    std::string missing;
    for (const std::string& line : MissingOutputs()) {
        // All the lines become one paragraph, and there is no note at all when nothing is missing.
        missing += (missing.empty() ? "" : " ") + line;
    }
    if (!missing.empty()) {
        help.Notes.push_back(missing);
    }
    return help;
}

std::string RenderHelpText() {
    const std::string column(DescriptionColumn, ' ');
    std::string text = "Usage: " + std::string(Usage) + "\n\n" + std::string(Description) + "\n";
    for (const GroupWords& words : Groups) {
        text += '\n';
        text += Title(words.Title);
        text += '\n';
        if (!words.Text.empty()) {
            text += "  ";
            text += Indented(words.Text, "  ");
            text += '\n';
        }
        for (const OptionRow& row : RenderOptionTable()) {
            if (row.Group != words.Group) {
                continue;
            }
            std::string head = "  ";
            head += row.Name;
            if (!row.Argument.empty()) {
                head += ' ';
                head += row.Argument;
            }
            // A head too long for the column puts the description on the next line.
            if (head.size() + 2 > DescriptionColumn) {
                text += head;
                text += '\n';
                head.clear();
            }
            // This also serves the head just cleared, which becomes 21 spaces, so the description
            // starts in the same column on its own line.
            head.resize(DescriptionColumn, ' ');
            text += head;
            text += Indented(OptionHelp(row), column);
            text += '\n';
        }
    }
    const std::vector<std::string> missing = MissingOutputs();
    if (!missing.empty()) {
        text += "\n";
        for (const std::string& line : missing) {
            text += line + "\n";
        }
    }
    return text;
}
