// The help and completion made from the option table, the README's examples, and the manual
// page's roff.

#include "tools/render-docs/BashCompletion.h"
#include "tools/render-docs/ManualPage.h"
#include "tools/render-docs/ReadmeExamples.h"
#include "tools/render/command/RenderHelp.h"
#include "tools/render/command/RenderOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// An option's name as the manual page sets it: its leading dashes as minus signs.
std::string ManualName(const std::string& name) {
    return "\\-\\-" + name.substr(2);
}

// Every option of the table, in --help under its group, in the manual page and in the
// completion, with its value's kind; no line of --help runs past 100 columns.
TEST(RenderHelpTest, EveryOptionOfTheTableIsDocumented) {
    const std::string text = RenderHelpText();
    const HelpText help = RenderHelp();
    const std::string page = ManualPage(help, {}, "1.0");
    const std::string completion = BashCompletion();
    for (const OptionRow& row : RenderOptionTable()) {
        const std::string name(row.Name);
        EXPECT_THAT(text,
                    HasSubstr("\n  " + name +
                              (row.Argument.empty() ? " " : " " + std::string(row.Argument))));
        EXPECT_THAT(page, HasSubstr(ManualName(name)));
        EXPECT_THAT(completion, HasSubstr(" " + name));
        bool listed = false;
        for (const HelpGroup& group : help.Groups) {
            for (const HelpOption& option : group.Options) {
                if (option.Name == name) {
                    listed = true;
                    EXPECT_FALSE(option.Text.empty()) << name;
                    EXPECT_EQ(option.Text.find('\n'), std::string::npos) << name;
                }
            }
        }
        EXPECT_TRUE(listed) << name;
    }
    EXPECT_THAT(completion, HasSubstr("--audio|--wav) _glowmote_render_values files wav"));
    EXPECT_THAT(completion, HasSubstr("--format) _glowmote_render_values words xrgb8888 rgb888"));
    EXPECT_THAT(completion, HasSubstr("--out) _glowmote_render_values folders"));
    EXPECT_THAT(completion, HasSubstr("--seed) _glowmote_render_values none"));
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        EXPECT_LE(end - start, 100u) << text.substr(start, end - start);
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
    ASSERT_EQ(examples.size(), 3u);
    EXPECT_EQ(examples[0].Prose, "A video:");
    EXPECT_THAT(examples[0].Commands, ElementsAre("glowmote-render --video a.mp4"));
    EXPECT_EQ(examples[1].Prose, "Two GIFs, short:");
    EXPECT_THAT(examples[1].Commands,
                ElementsAre("glowmote-render --gif a.gif", "glowmote-render --gif b.gif  # again"));
    // A block without comments is told by the paragraph before it; its other steps stay.
    EXPECT_EQ(examples[2].Prose, "To try your own:");
    EXPECT_THAT(examples[2].Commands, ElementsAre("cp x y", "glowmote-render --settings y"));
}

TEST(ManualPageTest, TextCannotBecomeARoffRequestOrEscape) {
    HelpText help;
    help.Usage = "prog [options]";
    help.Description = ".so /etc/passwd and 'quoted";
    help.Groups = {{"Input \"quoted\"", ".group", {{"--audio", "FILE", ".ft B \\fB -1 a-b"}}}};
    const std::string page = ManualPage(help, {{"", {"glowmote-render --out x"}}}, "1.0");
    EXPECT_THAT(page, HasSubstr("\n\\&.so /etc/passwd"));
    EXPECT_THAT(page, HasSubstr("\n\\&.ft B \\efB \\-1 a-b\n"));
    EXPECT_THAT(page, HasSubstr(".SS \"Input \"\"quoted\"\"\"\n\\&.group\n"));
    EXPECT_THAT(page, HasSubstr(".BI \"\\-\\-audio \" \"FILE\"\n"));
    EXPECT_THAT(page, HasSubstr("\nglowmote-render \\-\\-out x\n"));
    EXPECT_THAT(page, Not(HasSubstr("\n.so")));
    // FILES: the looks always, the module where the build has it.
    EXPECT_THAT(page, HasSubstr(".I /usr/share/glowmote/looks/\n"));
    EXPECT_THAT(page, Not(HasSubstr("ffmpeg.so")));
    EXPECT_THAT(
        ManualPage(help, {}, "1.0", "lib/aarch64-linux-gnu/glowmote"),
        HasSubstr(".I /usr/lib/aarch64-linux-gnu/glowmote/glowmote\\-render\\-ffmpeg.so\n"));
}

} // namespace
