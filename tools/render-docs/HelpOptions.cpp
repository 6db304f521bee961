// Reading glowmote-render's help text back into its usage, groups, options and notes.

#include "tools/render-docs/HelpOptions.h"

#include <sstream>
#include <string_view>

namespace {

// The column where every description starts (and where its further lines are indented to).
constexpr size_t DescriptionColumn = 21;
constexpr std::string_view OptionIndent = "  --";

void Append(std::string& text, std::string_view more) {
    if (!text.empty() && !more.empty()) {
        text += ' ';
    }
    text += more;
}

std::string_view Trimmed(std::string_view text) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// "--audio FILE       music to follow" or "--explain-settings FILE" alone on its line: the name
// and argument end where two spaces do.
HelpOption OptionFromLine(std::string_view line) {
    HelpOption option;
    line = Trimmed(line);
    const size_t gap = line.find("  ");
    const std::string_view head = line.substr(0, gap);
    if (gap != std::string_view::npos) {
        option.Text = Trimmed(line.substr(gap));
    }
    const size_t space = head.find(' ');
    option.Name = head.substr(0, space);
    if (space != std::string_view::npos) {
        option.Argument = head.substr(space + 1);
    }
    return option;
}

// Indented as a group's options and its own words are.
bool GroupIndented(std::string_view line) {
    return line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ';
}

void FindAliases(HelpOption& option) {
    constexpr std::string_view Also = "(also --";
    for (size_t at = option.Text.find(Also); at != std::string::npos;
         at = option.Text.find(Also, at + 1)) {
        const size_t start = at + Also.size() - 2;
        const size_t end = option.Text.find_first_of(" )", start);
        option.Aliases.push_back(option.Text.substr(start, end - start));
    }
}

} // namespace

bool ParseHelpText(const std::string& help, HelpText& parsed, std::string& error) {
    parsed = {};
    std::istringstream lines(help);
    std::string line;
    if (!std::getline(lines, line) || line.rfind("Usage: ", 0) != 0) {
        error = "the help text does not start with \"Usage: \"";
        return false;
    }
    parsed.Usage = line.substr(7);
    bool afterOption = false;   // the line before is an option's or its description's
    bool paragraphOpen = false; // the line before is text at the margin
    int number = 1;
    while (std::getline(lines, line)) {
        ++number;
        const std::string_view text = line;
        if (Trimmed(text).empty()) {
            afterOption = paragraphOpen = false;
            continue;
        }
        if (text.rfind(OptionIndent, 0) == 0) {
            if (parsed.Groups.empty()) {
                error = "line " + std::to_string(number) + ": an option before any group title";
                return false;
            }
            parsed.Groups.back().Options.push_back(OptionFromLine(text));
            afterOption = true;
            continue;
        }
        if (text.rfind(std::string(DescriptionColumn, ' '), 0) == 0) {
            if (!afterOption) {
                error = "line " + std::to_string(number) + ": a description with no option";
                return false;
            }
            Append(parsed.Groups.back().Options.back().Text, Trimmed(text));
            continue;
        }
        if (GroupIndented(text) && !parsed.Groups.empty() && parsed.Groups.back().Options.empty()) {
            Append(parsed.Groups.back().Text, Trimmed(text));
            continue;
        }
        if (text[0] == ' ') {
            error = "line " + std::to_string(number) + ": indented as neither option nor text";
            return false;
        }
        // A line at the margin: the description, a group's title or a note. A title is what a
        // group's first option follows directly, so it is decided by the next line.
        afterOption = false;
        if (parsed.Groups.empty() && paragraphOpen) {
            Append(parsed.Description, text);
            continue;
        }
        const std::streampos after = lines.tellg();
        std::string next;
        const bool titled = std::getline(lines, next) && GroupIndented(next);
        lines.clear();
        lines.seekg(after);
        if (titled) {
            parsed.Groups.push_back({std::string(text), {}, {}});
        } else if (parsed.Groups.empty()) {
            Append(parsed.Description, text);
            paragraphOpen = true;
        } else {
            if (!paragraphOpen) {
                parsed.Notes.emplace_back();
            }
            Append(parsed.Notes.back(), text);
            paragraphOpen = true;
        }
    }
    for (HelpGroup& group : parsed.Groups) {
        for (HelpOption& option : group.Options) {
            FindAliases(option);
        }
    }
    if (parsed.Groups.empty()) {
        error = "the help text lists no options";
        return false;
    }
    return true;
}
