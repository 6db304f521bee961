// glowmote-render's outputs: they appear whole or not at all, and never harm an input.

#include "tools/render/command/RenderOptions.h"
#include "tools/render/command/AtomicOutput.h"
#include "tools/render/command/OutputChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A folder of the test's own, removed with everything in it at the end.
class OutputFiles : public ::testing::Test {
  protected:
    // The counter starts again at 1 in every process, so a run that broke off can have left a
    // folder of the same name. It is cleared before use.
    void SetUp() override {
        static int counter = 0;
        folder_ = fs::temp_directory_path() /
                  ("glowmote-render-files-" + std::to_string(++counter) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string At(const std::string& name) const { return (folder_ / name).string(); }
    // The stream is a temporary that is flushed and closed when the statement ends, so a reader
    // can open the file at once. Binary mode keeps Windows from changing line ends.
    static void Put(const std::string& path, const std::string& contents) {
        std::ofstream(path, std::ios::binary) << contents;
    }
    // A file that cannot be opened reads as an empty string, so a test that must tell absent from
    // empty has to check that the file exists.
    static std::string Contents(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
    // Lists the folder's direct entries, subfolders included. The iterator gives them in no set
    // order, so they are sorted for comparison with a fixed list.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

// Follows one output through Create, Write, Close and Commit, then drops four others before
// Commit. The inner block ends the first output's life, so the checks after it also show that its
// destructor leaves a committed file in place.
TEST_F(OutputFiles, TakeTheirNameOnlyWhenCommitted) {
    const std::string path = At("out.txt");
    Put(path, "earlier");
    std::string error;
    {
        AtomicOutput output(path);
        ASSERT_TRUE(output.Create(error)) << error;
        ASSERT_TRUE(output.Write("new", 3, error)) << error;
        ASSERT_TRUE(output.Close(error)) << error;
        // Closing is not enough to publish: the final name still holds the earlier bytes, and the
        // folder has two entries, out.txt and the temporary file.
        EXPECT_EQ(Contents(path), "earlier");
        EXPECT_EQ(Names().size(), 2u) << "no temporary file beside the final name";
        // In the same folder both names are on one file system, where a rename can replace the
        // earlier file in one step.
        EXPECT_EQ(fs::path(output.WritingPath()).parent_path(), folder_);
        ASSERT_TRUE(output.Commit(error)) << error;
    }
    EXPECT_EQ(Contents(path), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});

    // Dropped before Commit, open or closed: the temporary file goes, the earlier file stays.
    for (const bool closed : {false, true}) {
        // Each output is destroyed at the end of its round without Commit. With out.txt an earlier
        // file must survive; with absent.txt no final file may appear.
        for (const std::string name : {"out.txt", "absent.txt"}) {
            AtomicOutput output(At(name));
            ASSERT_TRUE(output.Create(error)) << error;
            ASSERT_TRUE(output.Write("lost", 4, error)) << error;
            if (closed) {
                ASSERT_TRUE(output.Close(error)) << error;
            }
        }
    }
    EXPECT_EQ(Contents(path), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

// After HandOver another writer may open WritingPath itself, as Put does here, and truncate or
// fill it. Commit then publishes what that writer left, with no Write or Close on the output.
TEST_F(OutputFiles, AWriterThatOpensTheFileByNameIsCommittedToo) {
    AtomicOutput output(At("video.mkv"));
    std::string error;
    ASSERT_TRUE(output.Create(error) && output.HandOver(error)) << error;
    Put(output.WritingPath(), "frames");
    ASSERT_TRUE(output.Commit(error)) << error;
    EXPECT_EQ(Contents(At("video.mkv")), "frames");
    EXPECT_EQ(Names().size(), 1u);
}

TEST_F(OutputFiles, NameTheFinalFileWhenTheyCannotBeWritten) {
    fs::create_directories(folder_ / "folder");
    // Both paths fail in Create already, before any content is made. The message names the path
    // the caller gave, not the temporary file's, and no temporary file is left behind.
    for (const std::string& path : {At("folder"), At("missing/out.txt")}) {
        AtomicOutput output(path);
        std::string error;
        EXPECT_FALSE(output.Create(error)) << path;
        EXPECT_THAT(error, HasSubstr("cannot write " + path + ": "));
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
}

#ifndef _WIN32
TEST_F(OutputFiles, ReplaceALinkRatherThanWriteThroughIt) {
    fs::create_directories(folder_ / "elsewhere");
    Put(At("elsewhere/target"), "keep");
    // A relative link target is resolved from the link's own folder. The second link points to a
    // name that does not exist.
    fs::create_symlink("elsewhere/target", folder_ / "out.txt");
    fs::create_symlink("nowhere", folder_ / "dangling.txt");
    std::string error;
    for (const std::string name : {"out.txt", "dangling.txt"}) {
        AtomicOutput output(At(name));
        // Commit is called without Close here, so it has to work on an output that is still open.
        ASSERT_TRUE(output.Create(error) && output.Write("new", 3, error) && output.Commit(error))
            << error;
        // symlink_status looks at the name itself. Following the link instead would find the
        // regular target and pass even if the link were still there.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(At(name)))) << name;
        EXPECT_EQ(Contents(At(name)), "new");
    }
    EXPECT_EQ(Contents(At("elsewhere/target")), "keep");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(fs::exists(folder_ / "nowhere"));
}

// A device cannot be swapped for a finished file without losing the device node, so WritingPath is
// the device itself and Commit must leave it a character device.
TEST_F(OutputFiles, WriteADeviceDirectly) {
    AtomicOutput output("/dev/null");
    std::string error;
    ASSERT_TRUE(output.Create(error) && output.Write("x", 1, error) && output.Commit(error))
        << error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(output.WritingPath(), "/dev/null");
}
#endif

TEST(FrameFileNames, AreFrameFiveOrMoreDigitsPng) {
    for (const char* name : {"frame-00001.png", "frame-99999.png", "frame-1234567.png"}) {
        EXPECT_TRUE(IsFrameFileName(name)) << name;
    }
    // The whole name has to match, in this case of letters: four digits are too few, and nothing
    // may stand before frame- or after .png.
    for (const char* name :
         {"frame-1234.png", "frame-00001.png.bak", "frame-0000a.png", "Frame-00001.png",
          "frame-00001.PNG", "frame-.png", "xframe-00001.png", ".frame-00001.png.1-1.part"}) {
        EXPECT_FALSE(IsFrameFileName(name)) << name;
    }
}

// Lays out inputs, folders and links once, then runs CheckOutputs on each case. The links give one
// file several names, so the check has to compare files and not just the text of their paths.
TEST_F(OutputFiles, AreCheckedAgainstTheInputsAndEachOther) {
    Put(At("song.wav"), "audio");
    Put(At("glowmote.txt"), "0.2\n");
    fs::create_directories(folder_ / "frames");
    fs::create_directories(folder_ / "sub");
    Put(At("a-file"), "");
    std::error_code failure;
    fs::create_hard_link(folder_ / "song.wav", folder_ / "hard.wav", failure);
    // The error_code overload does not throw. Where hard links are not supported, the case that
    // needs one is skipped. The result is saved here because the next call overwrites failure.
    const bool hardLinks = !failure;
#ifdef _WIN32
    const bool symlinks = false; // links are a POSIX matter here
#else
    fs::create_symlink("song.wav", folder_ / "link.wav", failure);
    const bool symlinks = !failure;
#endif
    if (symlinks) {
        // The target is relative to frames, so this name leads to the settings file. An output
        // folder can thus harm an input through one of its frame names, even though the folder
        // itself is no input.
        fs::create_symlink("../glowmote.txt", folder_ / "frames" / "frame-00002.png", failure);
    }

    // Set changes the options after the common ones are in place. Said is a part of the expected
    // message, and an empty Said matches any message.
    struct Case {
        std::string What;
        std::function<void(RenderOptions&)> Set;
        OutputCheck Expected;
        std::string Said;
        // A case that gives no fifth value runs; those that need links pass whether the links
        // could be made.
        bool Runs = true;
    };
    const Case cases[] = {
        {"distinct outputs", [&](RenderOptions& o) { o.GifPath = At("a.gif"); }, OutputCheck::Fine,
         ""},
        {"the trace on the audio", [&](RenderOptions& o) { o.TracePath = At("sub/../song.wav"); },
         OutputCheck::SameFile,
         "the output " + At("sub/../song.wav") + " (--trace) is the input " + At("song.wav") +
             " (--audio): nothing is read or written"},
        {"the GIF on a hard link of the audio",
         [&](RenderOptions& o) { o.GifPath = At("hard.wav"); }, OutputCheck::SameFile,
         "(--gif) is the input", hardLinks},
        {"the sheet on a link to the audio",
         [&](RenderOptions& o) { o.SheetPath = At("link.wav"); }, OutputCheck::SameFile,
         "(--sheet) is the input", symlinks},
        {"the video on the settings", [&](RenderOptions& o) { o.VideoPath = At("glowmote.txt"); },
         OutputCheck::SameFile, "(--settings)"},
        {"a frame name linked to the settings", [&](RenderOptions& o) { o.OutDir = At("frames"); },
         OutputCheck::SameFile, "frame-00002.png (--out) is the input", symlinks},
        {"two outputs on one file",
         [&](RenderOptions& o) {
             // Neither spelling exists as a file yet, so the clash has to be found from the paths:
             // sub/../same and same lead to one place.
             o.GifPath = At("same");
             o.TracePath = At("sub/../same");
         },
         OutputCheck::SameFile, "name the same file"},
        {"a missing folder", [&](RenderOptions& o) { o.TracePath = At("missing/t.jsonl"); },
         OutputCheck::Unwritable, "cannot write " + At("missing/t.jsonl") + ": "},
        {"a folder as the file", [&](RenderOptions& o) { o.GifPath = At("sub"); },
         OutputCheck::Unwritable, "cannot write " + At("sub") + ": "},
        {"a file as the frames' folder", [&](RenderOptions& o) { o.OutDir = At("a-file"); },
         OutputCheck::Unwritable, "a file of that name is in the way"},
        {"frames under a file", [&](RenderOptions& o) { o.OutDir = At("a-file/frames"); },
         OutputCheck::Unwritable, "cannot make directory " + At("a-file/frames")},
    };
    for (const Case& c : cases) {
        if (!c.Runs) {
            continue;
        }
        // Fresh options for each case, with the audio and settings as inputs and a trace as a
        // valid output. Set comes last so that a case can replace the trace's path.
        RenderOptions options;
        options.AudioPath = At("song.wav");
        options.SettingsPath = At("glowmote.txt");
        options.TracePath = At("t.jsonl");
        c.Set(options);
        std::string error;
        EXPECT_EQ(CheckOutputs(options, error), c.Expected) << c.What << ": " << error;
        EXPECT_THAT(error, HasSubstr(c.Said)) << c.What;
    }
    // Nothing was written or removed.
    EXPECT_EQ(Contents(At("song.wav")), "audio");
    EXPECT_EQ(Contents(At("glowmote.txt")), "0.2\n");
    // The first case accepts a.gif as an output, yet the check must not leave a file of that name.
    EXPECT_FALSE(fs::exists(folder_ / "a.gif"));
}

} // namespace
