// The manual page of glowmote-render: its help text and the README's examples in roff.

#include "tools/render-docs/ManualPage.h"

namespace {

// Text for roff: backslashes escaped, a leading dot or quote kept from reading as a request, and
// the dashes that begin options and negative numbers set as minus signs.
std::string Roff(std::string_view text) {
    // Works in one pass over the input: "off-screen --fps -1" becomes "off-screen \-\-fps \-1",
    // the hyphen inside a word staying a plain hyphen.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Taken from the input and not from the output, so an escape just written does not hide
        // the dash before it. The start counts as a space, which makes a leading dash a minus
        // sign.
        const char before = i == 0 ? ' ' : text[i - 1];
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && (before == ' ' || before == '-' || before == '(' || before == '[' ||
                                before == '/' || before == '=')) {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // Roff reads a dot or single quote as a request only at the start of a line, and the
    // zero-width \& moves it off that place. Only the first character is checked, so each call
    // must be given a single line.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

// Roff() inside a quoted macro argument, where a double quote is written twice.
std::string Quoted(std::string_view text) {
    std::string out;
    // A title such as: say "hi" comes out as: say ""hi"", since a lone quote would end the
    // argument early.
    for (const char c : Roff(text)) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out;
}

// Pairs of code and meaning, in page order. The meanings go through Roff() and so are written with
// plain dashes; the codes are put out as they stand.
constexpr std::string_view ExitStatus[][2] = {
    {"0", "Success; with --explain-settings, every line of the file reads as it looks."},
    {"1", "A file could not be read or written: the settings, the audio or an output."},
    {"2", "The command line is wrong: an unknown option, a missing or malformed value, options "
          "that contradict each other, nothing to write, an output that is one of the inputs, or "
          "an output that cannot be written here (a video without FFmpeg's libraries or the "
          "program's module over them)."},
    {"3", "With --explain-settings: the file was read, and at least one line has a warning."},
    {"129, 130, 143", "Stopped by SIGHUP, by Ctrl-C (SIGINT) or by SIGTERM, as a shell reports the "
                      "signal: no output is written, and earlier files of the outputs' names are "
                      "as they were."},
};

} // namespace

// Builds the page from top to bottom in one string. Roff sees a macro only at the start of a line,
// so every piece added must end with a line break before the next begins.
std::string ManualPage(const HelpText& help, const std::vector<ExampleBlock>& examples,
                       std::string_view version, std::string_view moduleFolder) {
    std::string page;
    page += ".TH GLOWMOTE\\-RENDER 1 \"\" \"gLoWmoTE " + Roff(version) + "\" \"User Commands\"\n";
    page +=
        ".SH NAME\nglowmote\\-render \\- the gLoWmoTE particle fountain, off-screen, as pictures, "
        "GIFs and videos\n";
    // Drops the usage line's first word, the program name, because .B has already set it in bold.
    // Without a space npos + 1 wraps to 0 and the whole line is kept.
    page += ".SH SYNOPSIS\n.B glowmote\\-render\n" +
            Roff(help.Usage.substr(help.Usage.find(' ') + 1)) + "\n";
    page += ".SH DESCRIPTION\n" + Roff(help.Description) + "\n";
    // The notes follow the options in the help text but belong to the description here, each as
    // its own paragraph.
    for (const std::string& note : help.Notes) {
        page += ".PP\n" + Roff(note) + "\n";
    }
    page += ".SH OPTIONS\n";
    for (const HelpGroup& group : help.Groups) {
        page += ".SS \"" + Quoted(group.Title) + "\"\n";
        if (!group.Text.empty()) {
            page += Roff(group.Text) + "\n";
        }
        for (const HelpOption& option : group.Options) {
            // .TP takes the next line as the tag and what follows as its indented text, so the
            // name has to come directly after it and the description after that.
            page += ".TP\n";
            // .BI sets its arguments in bold and italic by turns and joins them without a space,
            // which is why the blank stands inside the first quotes: .BI "\-\-audio " "FILE".
            page += option.Argument.empty() ? ".B " + Roff(option.Name) + "\n"
                                            : ".BI \"" + Quoted(option.Name) + " \" \"" +
                                                  Quoted(option.Argument) + "\"\n";
            page += Roff(option.Text) + "\n";
        }
    }
    page += ".SH EXIT STATUS\n";
    for (const auto& [code, meaning] : ExitStatus) {
        page += ".TP\n.B " + std::string(code) + "\n" + Roff(meaning) + "\n";
    }
    // These fixed texts do not pass through Roff(), so their option dashes carry the escapes
    // already; passing them through it would print the backslashes.
    page +=
        ".SH ENVIRONMENT\n"
        ".TP\n.B XDG_DATA_HOME\nThe user's data folder (default ~/.local/share), searched first "
        "for glowmote/glowmote.txt when no \\-\\-settings is given.\n"
        ".TP\n.B XDG_DATA_DIRS\nThe system's data folders, separated by colons (default "
        "/usr/local/share:/usr/share), searched in order after it.\n";
    page +=
        ".SH FILES\n"
        ".TP\n.I /usr/share/glowmote/glowmote.txt\nThe shipped settings, the initial values "
        "with a remark on each line: copy it to start settings of your own (another installation "
        "has it in share/glowmote under its prefix).\n"
        ".TP\n.I /usr/share/glowmote/glowmote\\-readme.txt\nWhat each of the seven settings "
        "does.\n"
        ".TP\n.I /usr/share/glowmote/looks/\nThe eight ready looks (embers, fireflies, fireworks, "
        "fountain, rain, snowfall, sparks, sprinkler), each a complete settings file to give to "
        "\\-\\-settings or to copy and change.\n";
    // The folder is relative to /usr and has no slash at either end:
    // "lib/x86_64-linux-gnu/glowmote" becomes
    // /usr/lib/x86_64-linux-gnu/glowmote/glowmote-render-ffmpeg.so.
    if (!moduleFolder.empty()) {
        page += ".TP\n.I /usr/" + Roff(moduleFolder) +
                "/glowmote\\-render\\-ffmpeg.so\nThe module over FFmpeg's libraries, opened only "
                "by the runs that read an audio file or write a video (another installation has it "
                "in the same place under its prefix); without it those runs fail, and the others "
                "work.\n";
    }
    if (!examples.empty()) {
        page += ".SH EXAMPLES\n";
        for (const ExampleBlock& example : examples) {
            if (!example.Prose.empty()) {
                page += ".PP\n" + Roff(example.Prose) + "\n";
            }
            // .nf keeps each command on its own line instead of filling them into a paragraph, and
            // .RS indents them. Both must be undone after the block, or the sections that follow
            // would be set the same way.
            page += ".PP\n.RS\n.nf\n";
            for (const std::string& command : example.Commands) {
                page += Roff(command) + "\n";
            }
            page += ".fi\n.RE\n";
        }
    }
    page += ".SH SEE ALSO\nglowmote\\-studio.html in /usr/share/glowmote, when the package holds "
            "it: the settings, live in a web page.\n";
    return page;
}
