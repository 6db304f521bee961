// The settings parser on whole files: line ends, remarks, short and broken files.

#include "fountain/SettingsFile.h"
#include "fountain/SettingsReader.h"
#include "fountain/SettingsTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Values no line of a test file gives, so that every setting a reading leaves alone shows.
Settings Untouched() {
    // Seven different numbers in line order, from Gravity at 11 to SpriteStyle at 17, so a value
    // stored in the wrong setting shows as well.
    return Settings{11, 12, 13, 14, 15, 16, 17};
}

// Goes through the settings table rather than naming fields, so a setting added to the table is
// compared too, and a failure names the setting that differs.
void ExpectSettings(const Settings& actual, const Settings& expected) {
    for (const SettingDescription& setting : SettingsTable) {
        EXPECT_EQ(SettingValue(actual, setting), SettingValue(expected, setting)) << setting.Name;
    }
}

// These are the initial values of Settings, one per line in table order. The remark starts at the
// first space, so the digits in "0 to 3" must not reach the value.
const std::string ExampleFile = "0.2 gravity\n"
                                "1.5 size lost per time unit\n"
                                "1.4 bounce divisor\n"
                                "1.0 colour speed\n"
                                "0.0 drift at start\n"
                                "0.1 drift rate\n"
                                "2 sprite style, 0 to 3\n";

std::string WithLineEnds(std::string text, const std::string& lineEnd) {
    std::string result;
    for (const char character : text) {
        if (character == '\n') {
            result += lineEnd;
        } else {
            result += character;
        }
    }
    return result;
}

struct FileCase {
    const char* Name;
    std::string Text;
    Settings Expected;
};

// Shows the short name in test output instead of the file's text, which can hold control bytes.
std::ostream& operator<<(std::ostream& out, const FileCase& c) {
    return out << c.Name;
}

class SettingsFileTextTest : public testing::TestWithParam<FileCase> {};

TEST_P(SettingsFileTextTest, StoresEverySetting) {
    // Starting from the untouched values proves that settings whose lines are absent or empty are
    // set to 0, not left at 11 to 17.
    ExpectSettings(ReadSettingsText(GetParam().Text, Untouched()), GetParam().Expected);
}

// A line feed alone ends a line, and carriage returns are skipped wherever they stand: "1\r5 a"
// gives 15. With only carriage returns the file is a single line, whose value ends at its first
// space, so 0.2 is stored and the rest become 0. A file with fewer than seven lines is treated as
// if empty lines followed.
INSTANTIATE_TEST_SUITE_P(
    LineReading, SettingsFileTextTest,
    testing::Values(FileCase{"Example", ExampleFile, Settings{}},
                    FileCase{"ExampleWithCrLf", WithLineEnds(ExampleFile, "\r\n"), Settings{}},
                    FileCase{"BareNumbersWithoutFinalLineFeed", "0.2\n1.5\n1.4\n1.0\n0.0\n0.1\n3",
                             Settings{0.2, 1.5, 1.4, 1.0, 0.0, 0.1, 3}},
                    FileCase{"LoneCarriageReturnsMakeOneLine", WithLineEnds(ExampleFile, "\r"),
                             Settings{0.2, 0, 0, 0, 0, 0, 0}},
                    FileCase{"CarriageReturnInsideAValueIsLeftOut",
                             "1\r5 a\r\n2\n\n\n\n\n1\r\r0\r\n", Settings{15, 2, 0, 0, 0, 0, 10}},
                    FileCase{"ThreeLines", "1\n2\n3\n", Settings{1, 2, 3, 0, 0, 0, 0}},
                    FileCase{"Empty", "", Settings{0, 0, 0, 0, 0, 0, 0}},
                    FileCase{"OnlyLineFeeds", "\n\n\n\n\n\n\n\n\n", Settings{0, 0, 0, 0, 0, 0, 0}},
                    FileCase{"ByteOrderMark", "\xEF\xBB\xBF" + ExampleFile,
                             Settings{0, 1.5, 1.4, 1.0, 0, 0.1, 2}},
                    FileCase{"LeadingSpace", " 0.2 gravity\n 1.5\n1.4\n1.0\n0.0\n0.1\n 2\n",
                             Settings{0, 0, 1.4, 1.0, 0, 0.1, 0}},
                    FileCase{"TabRemarkAndDecimalComma",
                             "0.2\tgravity\n1,5 size\n0,5\n1.0\n0.0\n0.1\n2\tstyle\n",
                             Settings{2, 1, 0, 1.0, 0, 0.1, 2}},
                    FileCase{"SpriteStylePrefixes", "1\n1\n1\n1\n1\n1\n$3 sprite style\n",
                             Settings{1, 1, 1, 1, 1, 1, 3}},
                    FileCase{"SpriteStyleWithTrailingJunk", "1\n1\n1\n1\n1\n1\n-1x\n",
                             Settings{1, 1, 1, 1, 1, 1, 1}},
                    FileCase{"LinesAfterTheSeventhAreNotRead", ExampleFile + "9\n9 and more\n",
                             Settings{}}));

TEST(SettingsReader, ShippedExampleFileGivesTheInitialValues) {
    // Binary mode keeps the carriage returns, which text mode on Windows would remove before the
    // reader saw them.
    std::ifstream file(GLOWMOTE_DATA_DIR "/glowmote.txt", std::ios::binary);
    ASSERT_TRUE(file) << "data/glowmote.txt";
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ExpectSettings(ReadSettingsText(text, Untouched()), Settings{});
}

std::string ShippedFile(const char* name) {
    std::ifstream file(std::string(GLOWMOTE_DATA_DIR "/") + name, std::ios::binary);
    // An ASSERT cannot be used in a function that returns a value. After a failed open the text is
    // empty, so the caller's comparisons fail too.
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The shipped file and its readme say what the settings table says.
TEST(SettingsTable, ShippedFileAndReadmeHoldItsValues) {
    std::string expected;
    for (const SettingDescription& setting : SettingsTable) {
        // The file is compared byte by byte: shipped text, one space, remark, then carriage return
        // and line feed. A change to the table needs the same change in the file.
        expected += std::string(setting.ShippedText) + " " + setting.Remark + "\r\n";
    }
    EXPECT_EQ(ShippedFile("glowmote.txt"), expected);

    // Its table of lines: "Line 1  Gravity        0.2   Added to ...".
    const std::string readme = ShippedFile("glowmote-readme.txt");
    for (size_t line = 0; line < SettingsTable.size(); ++line) {
        const SettingDescription& setting = SettingsTable[line];
        const std::string label = "\nLine " + std::to_string(line + 1) + " ";
        const size_t at = readme.find(label);
        // The test has to stop here when the label is missing: npos plus the label's length wraps
        // round to a small offset, and the row would be cut from the wrong place.
        ASSERT_NE(at, std::string::npos) << label;
        // Eighty characters hold the name and the shipped value. Both are read up to white space,
        // so a setting's name must be a single word.
        std::istringstream row(readme.substr(at + label.size(), 80));
        std::string name, shipped;
        row >> name >> shipped;
        EXPECT_EQ(name, setting.Name);
        EXPECT_EQ(shipped, setting.ShippedText) << setting.Name;
    }
}

// A file that exercises every kind of byte the reader tells apart.
const std::string MixedFile = "\xEF\xBB\xBF"
                              "0.2 gravity, with a remark\r\n"
                              "  1.5\r\n"
                              "-1.5e-1\tno remark\n"
                              "1234567890123456789012345678901234567890.5e-30 long value\r\r\n"
                              "\r\n"
                              "0,5\n"
                              "0x7fffffff\n"
                              "ignored 1 2 3\n";

TEST(SettingsReader, PiecesOfEverySizeReadLikeTheWholeFile) {
    const Settings whole = ReadSettingsText(MixedFile, Untouched());
    const auto* bytes = reinterpret_cast<const uint8_t*>(MixedFile.data());
    // Going from single bytes up to the whole file puts a boundary between any two neighbouring
    // bytes at least once: inside the byte order mark, within a number, between carriage return
    // and line feed.
    for (size_t piece = 1; piece <= MixedFile.size(); ++piece) {
        SCOPED_TRACE(piece);
        Settings settings = Untouched();
        SettingsReader reader(settings);
        for (size_t offset = 0; offset < MixedFile.size(); offset += piece) {
            // The last piece may be shorter than the others.
            reader.Feed(bytes + offset, std::min(piece, MixedFile.size() - offset));
        }
        reader.Finish();
        ExpectSettings(settings, whole);
    }
    // Agreement between pieces would also hold if all readings were wrong alike, so the values are
    // pinned here. The third line, "-1.5e-1" followed by a tab, is malformed and gives 15; the
    // eighth line has no effect.
    ExpectSettings(whole, Settings{0, 0, 15, 1234567890.1234567890123456789012345678905, 0, 0,
                                   std::numeric_limits<int32_t>::max()});
}

// A reading that stops part-way must leave earlier lines stored and later settings as they were.
TEST(SettingsReader, StoresEachLineAsSoonAsItEnds) {
    Settings settings = Untouched();
    SettingsReader reader(settings);
    reader.Feed("0.5 gravity");
    // The value is complete at the space, but nothing is stored until the line feed arrives.
    EXPECT_EQ(reader.LinesStored(), 0);
    EXPECT_EQ(settings.Gravity, 11);
    reader.Feed("\n0.75");
    EXPECT_EQ(reader.LinesStored(), 1);
    EXPECT_EQ(settings.Gravity, 0.5);
    EXPECT_EQ(settings.SizeDecay, 12);
    // Ends the second line and adds an empty third one, which stores 0 over the untouched 13.
    reader.Feed("\r\n\n");
    EXPECT_EQ(reader.LinesStored(), 3);
    ExpectSettings(settings, Settings{0.5, 0.75, 0, 14, 15, 16, 17});
    // The 4 is the seventh line but still open, so the reading is not complete and the sprite
    // style keeps its 17.
    reader.Feed("1\n2\n3\n4");
    EXPECT_FALSE(reader.Complete());
    EXPECT_EQ(settings.SpriteStyle, 17);
    reader.Feed("\n5\n");
    EXPECT_TRUE(reader.Complete());
    // Finishing after the seventh line has been stored must change nothing.
    reader.Finish();
    ExpectSettings(settings, Settings{0.5, 0.75, 0, 1, 2, 3, 4});
}

// Lines of many megabytes go through a small reused buffer and still give their values.
TEST(SettingsReader, VeryLongLinesAreReadInPieces) {
    constexpr size_t PieceSize = 1 << 16;
    constexpr size_t Pieces = 160; // ten megabytes per long line
    Settings settings = Untouched();
    SettingsReader reader(settings);
    std::vector<uint8_t> piece(PieceSize);
    // Feeds the same 64 KiB piece 160 times, so a line of ten megabytes never exists in memory as
    // a whole.
    const auto feedRepeated = [&](uint8_t byte) {
        std::fill(piece.begin(), piece.end(), byte);
        for (size_t i = 0; i < Pieces; ++i) {
            reader.Feed(piece.data(), piece.size());
        }
    };
    feedRepeated('0'); // leading zeros, then the value
    reader.Feed("2.5 and a remark");
    feedRepeated('r');
    reader.Feed("\n1");
    feedRepeated('0'); // a whole part beyond any double
    reader.Feed("\n0.");
    feedRepeated('0'); // a fraction below any double
    reader.Feed("1\n1.5");
    // 1.5 followed by ten million nines rounds to 1.6, so the digits behind the kept ones must
    // still count.
    feedRepeated('9'); // digits past the kept ones
    // The first line feed ends the fourth line; the other two make the fifth and sixth lines
    // empty, hence 0.
    reader.Feed("\n\n\n");
    feedRepeated('7');
    // The sevens have no line feed after them, so the seventh line is stored only by this call,
    // limited to the highest 32-bit value.
    reader.Finish();
    ExpectSettings(settings, Settings{2.5, std::numeric_limits<double>::max(), 0, 1.6, 0, 0,
                                      std::numeric_limits<int32_t>::max()});
}

TEST(SettingsReader, DescribesEachLine) {
    SettingsLineDetails details;
    Settings settings;
    // The details are optional: the other tests build the reader without them.
    SettingsReader reader(settings, &details);
    reader.Feed("0.2 gravity\n0.2\tgravity\n1,5\n" + std::string(100, '1') + "\n\n-3x\n");
    reader.Finish();

    EXPECT_EQ(details[0].PrefixText(), "0.2");
    EXPECT_EQ(details[0].Form, ValueForm::WellFormed);
    EXPECT_FALSE(details[0].HasTab);
    EXPECT_EQ(details[0].Value, 0.2);

    // The tab belongs to the value text, so the whole line up to a space or its end is kept as the
    // prefix.
    EXPECT_EQ(details[1].PrefixText(), "0.2\tgravity");
    EXPECT_TRUE(details[1].HasTab);
    EXPECT_FALSE(details[1].HasDecimalComma);
    EXPECT_EQ(details[1].Form, ValueForm::Malformed);
    EXPECT_EQ(details[1].Value, 2);

    EXPECT_TRUE(details[2].HasDecimalComma);
    EXPECT_EQ(details[2].Value, 1);

    // Only the first PrefixCapacity characters are kept and the cut is flagged, while the length
    // still counts all 100.
    EXPECT_EQ(details[3].PrefixText(), std::string(SettingsLineDetail::PrefixCapacity, '1'));
    EXPECT_TRUE(details[3].PrefixCut);
    EXPECT_EQ(details[3].ValueTextLength, 100u);

    EXPECT_EQ(details[4].Form, ValueForm::Empty);
    EXPECT_EQ(details[5].Value, 3);
    // Six lines were fed; finishing fills in the seventh as an empty line with the value 0.
    EXPECT_EQ(details[6].Form, ValueForm::Empty); // past the end of the file
    EXPECT_EQ(details[6].Value, 0);
}

// The one loop every reader of a file runs, over sources that never end.
TEST(FeedSettingsFile, StopsAfterTheSeventhLineAndBoundsWhatComesBefore) {
    struct Source {
        std::string Start; // then `Rest` repeated without end
        char Rest;
        Settings Expected;
        size_t MostRead;
    };
    const std::vector<Source> sources = {
        // Seven lines, then more and more lines: nothing after the seventh counts.
        {"1\n2\n3\n4\n5\n6\n7\n", '9', Settings{1, 2, 3, 4, 5, 6, 7}, 4096},
        {"1\n2\n3\n4\n5\n6\n7\r\n", '\n', Settings{1, 2, 3, 4, 5, 6, 7}, 4096},
        // One line that never ends, as /dev/zero gives: read up to the limit, as if it ended.
        {"", '\0', Settings{0, 0, 0, 0, 0, 0, 0}, SettingsReadLimit},
        {"0.5\n", ' ', Settings{0.5, 0, 0, 0, 0, 0, 0}, SettingsReadLimit},
    };
    for (const Source& source : sources) {
        Settings settings = Untouched();
        SettingsReader reader(settings);
        // Counts the bytes handed out across calls and doubles as the position in the endless
        // source.
        size_t offered = 0;
        const auto readPiece = [&](uint8_t* buffer, size_t capacity, size_t& count) {
            // Fills the whole buffer on each call and reports no end of file, so the feeding loop
            // has to stop by itself.
            for (count = 0; count < capacity; ++count, ++offered) {
                buffer[count] = static_cast<uint8_t>(
                    offered < source.Start.size() ? source.Start[offered] : source.Rest);
            }
            return true;
        };
        uint8_t buffer[4096];
        // Reaching the read limit counts as success, not as a failed reading. The last argument is
        // handed the pieces read and has nothing to do here.
        ASSERT_TRUE(FeedSettingsFile(reader, buffer, sizeof buffer, readPiece,
                                     [](const uint8_t*, size_t) {}));
        // Stores the line that was still open when the limit was reached and sets the remaining
        // settings to 0.
        reader.Finish();
        ExpectSettings(settings, source.Expected);
        // The count must match exactly. Seven short lines fit in the first buffer, so one piece of
        // 4096 bytes is read and no second one is asked for.
        EXPECT_EQ(offered, source.MostRead) << source.Start;
    }
}

} // namespace
