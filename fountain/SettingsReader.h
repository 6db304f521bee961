#pragma once

// SettingsReader: the parser of glowmote.txt, and each line's account for the explainer.

#include "fountain/Settings.h"
#include "fountain/SettingsConversion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// What one line of glowmote.txt gave, for tools that explain a settings file to its writer.
struct SettingsLineDetail {
    static constexpr size_t PrefixCapacity = 64;

    char Prefix[PrefixCapacity] = {}; // the first bytes of the value text
    size_t PrefixLength = 0;
    bool PrefixCut = false; // the value text goes on beyond the prefix
    uint64_t ValueTextLength = 0;
    ValueForm Form = ValueForm::Empty;
    bool HasTab = false;
    bool HasDecimalComma = false; // a comma between two digits, as in "1,5"
    double Value = 0.0;           // what was stored; for SpriteStyle its integer value

    std::string_view PrefixText() const { return std::string_view(Prefix, PrefixLength); }
};

using SettingsLineDetails = std::array<SettingsLineDetail, SettingsLineCount>;

// Reads the first seven lines of glowmote.txt from bytes handed over in pieces of any size. Each
// line's value is stored into the target as soon as the line ends, so a reading that stops
// part-way leaves the earlier lines' values stored and the later settings untouched. Memory does
// not grow with the input: a line is never held, only what its conversion needs.
class SettingsReader {
  public:
    // With details, each line's account is written there when the line is stored.
    explicit SettingsReader(Settings& target, SettingsLineDetails* details = nullptr)
        : Target(target), Details(details) {}

    void Feed(const uint8_t* bytes, size_t count);
    void Feed(std::string_view text) {
        Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    // The end of the file: ends the last line, and every line past the end reads as empty.
    void Finish();

    int LinesStored() const { return Stored; }
    // Once all seven are stored, further bytes change nothing and need not be read.
    bool Complete() const { return Stored == SettingsLineCount; }

  private:
    void FeedValue(char character);
    void EndLine();

    Settings& Target;
    SettingsLineDetails* Details;
    int Stored = 0;
    bool InRemark = false;
    RealConversion Real;
    IntegerConversion Integer;
    SettingsLineDetail Current;
    bool PreviousDigit = false;
    bool CommaAfterDigit = false;
};

// Reads a whole text as a file, from its start to its end.
Settings ReadSettingsText(std::string_view text, Settings initial = Settings{});
