// The help text read back into options, the README's examples, and the manual page's roff.

#include "tools/render-docs/HelpOptions.h"
#include "tools/render-docs/ManualPage.h"
#include "tools/render-docs/ReadmeExamples.h"
#include "offscreen/RenderOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Every shape the help text has: a two-line description, an option whose description goes on,
// one whose name and argument fill their line, a switch, an alias, a group's own words before its
// options, and notes after the options.
constexpr const char* ShapedHelp = R"(Usage: prog [options]

Does things,
well.

Input
  --audio FILE       music (also --wav FILE); read:
                     WAV
  --explain-settings FILE
                     explains
Other (one of them)
  Said of them all,
  at length.
  --quiet            quiet

This build cannot write GIF files.
Nor videos.
)";

TEST(HelpTextTest, ReadsEveryShapeOfLine) {
    HelpText help;
    std::string error;
    // Groups and options are indexed below, so a failed parse must end the test here.
    ASSERT_TRUE(ParseHelpText(ShapedHelp, help, error)) << error;
    EXPECT_EQ(help.Usage, "prog [options]");
    // Wrapped lines are joined with one blank, in the description as in options, group words and
    // notes.
    EXPECT_EQ(help.Description, "Does things, well.");
    ASSERT_EQ(help.Groups.size(), 2u);
    EXPECT_EQ(help.Groups[1].Title, "Other (one of them)");
    // A group that goes straight to its options has empty words of its own.
    EXPECT_EQ(help.Groups[0].Text, "");
    EXPECT_EQ(help.Groups[1].Text, "Said of them all, at length.");
    // at() throws on a missing option, which fails the test instead of reading past the end.
    const HelpOption& audio = help.Groups[0].Options.at(0);
    EXPECT_EQ(audio.Name, "--audio");
    EXPECT_EQ(audio.Argument, "FILE");
    EXPECT_EQ(audio.Text, "music (also --wav FILE); read: WAV");
    // The alias is taken from "(also --wav FILE)" without its argument, and the words stay in the
    // text too.
    EXPECT_THAT(audio.Aliases, ElementsAre("--wav"));
    const HelpOption& explain = help.Groups[0].Options.at(1);
    EXPECT_EQ(explain.Name, "--explain-settings");
    EXPECT_EQ(explain.Argument, "FILE");
    EXPECT_EQ(explain.Text, "explains");
    EXPECT_EQ(help.Groups[1].Options.at(0).Argument, "");
    EXPECT_THAT(help.Notes, ElementsAre("This build cannot write GIF files. Nor videos."));
}

TEST(HelpTextTest, RefusesLinesOfNoKnownShape) {
    // Each text is wrong in one way, and Reason is a piece of the message that has to name it. In
    // the fourth, three blanks fit neither an option, which has two, nor a continued description.
    const struct {
        const char* Text;
        const char* Reason;
    } cases[] = {
        {"prog [options]\n", "Usage"},
        {"Usage: prog\n\n  --quiet  quiet\n", "before any group"},
        {"Usage: prog\n\nGroup\n                     stray\n", "no option"},
        {"Usage: prog\n\nGroup\n  --quiet   quiet\n   odd\n", "indented"},
        {"Usage: prog\n\nJust words.\n", "no options"},
    };
    for (const auto& c : cases) {
        HelpText help;
        std::string error;
        EXPECT_FALSE(ParseHelpText(c.Text, help, error)) << c.Text;
        EXPECT_THAT(error, HasSubstr(c.Reason)) << c.Text;
    }
}

TEST(HelpTextTest, ReadsTheProgramsOwnHelp) {
    HelpText help;
    std::string error;
    ASSERT_TRUE(ParseHelpText(RenderHelpText(), help, error)) << error;
    // Each name is followed by a blank, so that looking for "--out " cannot be met by a longer
    // name that starts the same way.
    std::string names;
    for (const HelpGroup& group : help.Groups) {
        for (const HelpOption& option : group.Options) {
            names += option.Name + " ";
            EXPECT_FALSE(option.Text.empty()) << option.Name;
        }
    }
    for (const char* name :
         {"--audio ", "--settings ", "--video ", "--out ", "--explain-settings ", "--help "}) {
        EXPECT_THAT(names, HasSubstr(name));
    }
}

TEST(ReadmeExamplesTest, TakesTheShellBlocksCommandsWithTheirWords) {
    const std::string readme =
        "Intro.\n\n"
        "Install `it`:\n\n```sh\ncmake --install build\n```\n\n"
        "```\nglowmote-render --not-shell\n```\n\n"
        "Then:\n\n```sh\n# A video:\nglowmote-render --video a.mp4\n"
        "# Two GIFs,\n# short:\nglowmote-render --gif a.gif\n"
        "glowmote-render --gif b.gif  # again\n```\n\n"
        "To try `your` own:\n\n```sh\ncp x y\nglowmote-render --settings y\n```\n";
    const std::vector<ExampleBlock> examples = ReadmeExamples(readme);
    // The cmake block and the block not marked sh give nothing. The second shell block splits at
    // its comments into two examples, and the last one leaves out its cp line.
    ASSERT_EQ(examples.size(), 3u);
    EXPECT_EQ(examples[0].Prose, "A video:");
    EXPECT_THAT(examples[0].Commands, ElementsAre("glowmote-render --video a.mp4"));
    EXPECT_EQ(examples[1].Prose, "Two GIFs, short:");
    // A trailing "# again" belongs to its command; the lines that begin with # are the prose.
    EXPECT_THAT(examples[1].Commands,
                ElementsAre("glowmote-render --gif a.gif", "glowmote-render --gif b.gif  # again"));
    // A block without comments is told by the paragraph before it.
    EXPECT_EQ(examples[2].Prose, "To try your own:");
    EXPECT_THAT(examples[2].Commands, ElementsAre("glowmote-render --settings y"));
}

TEST(ManualPageTest, TextCannotBecomeARoffRequestOrEscape) {
    HelpText help;
    help.Usage = "prog [options]";
    // In roff a line that starts with a dot or an apostrophe is a request, and .so would pull in
    // another file.
    help.Description = ".so /etc/passwd and 'quoted";
    help.Groups = {{"Input \"quoted\"", ".group", {{"--audio", "FILE", ".ft B \\fB -1 a-b", {}}}}};
    const std::string page = ManualPage(help, {{"", {"glowmote-render --out x"}}}, "1.0");
    EXPECT_THAT(page, HasSubstr("\n\\&.so /etc/passwd"));
    // \& is an empty character that keeps the dot from starting the line. The backslash prints
    // through \e, and the dash of "-1" becomes a minus while the one inside a-b stays a hyphen.
    EXPECT_THAT(page, HasSubstr("\n\\&.ft B \\efB \\-1 a-b\n"));
    // Inside a quoted macro argument a quote is written twice.
    EXPECT_THAT(page, HasSubstr(".SS \"Input \"\"quoted\"\"\"\n\\&.group\n"));
    EXPECT_THAT(page, HasSubstr(".BI \"\\-\\-audio \" \"FILE\"\n"));
    EXPECT_THAT(page, HasSubstr("\nglowmote-render \\-\\-out x\n"));
    EXPECT_THAT(page, Not(HasSubstr("\n.so")));
}

} // namespace
