#pragma once

// The settings explainer: what each line of a settings file gives, and its warnings.

#include "fountain/SettingsReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The first bytes of each of the first seven lines of a settings file as the plug-in splits them
// (a line feed ends a line, every carriage return is left out), fed alongside the reader, so that
// a line the value text does not show (one that begins with a space) can be shown as it is.
class SettingsRawLines {
  public:
    static constexpr size_t Capacity = SettingsLineDetail::PrefixCapacity;

    void Feed(const uint8_t* bytes, size_t count);
    std::string_view Line(size_t index) const { return {lines_[index].data(), lengths_[index]}; }
    bool Cut(size_t index) const { return cut_[index]; }
    // Whether the file reaches line `index` (an empty line is there; one past the end is not).
    bool Present(size_t index) const { return index < linesBegun_; }

  private:
    std::array<std::array<char, Capacity>, SettingsLineCount> lines_{};
    std::array<size_t, SettingsLineCount> lengths_{};
    std::array<bool, SettingsLineCount> cut_{};
    size_t current_ = 0;
    size_t linesBegun_ = 0;
};

// What one line gives, and why.
struct ExplainedLine {
    int Number = 0; // 1 to 7
    std::string Setting;
    std::string Quoted; // the value text, with stray bytes escaped
    std::string Value;  // the value it gives, as written in the trace
    ValueForm Form = ValueForm::Empty;
    // For a malformed text: where the first character that breaks the form stands (from 0), when
    // it lies among the characters shown, and the digits before it that make the value.
    std::optional<size_t> BreakPosition;
    std::string DigitsBeforeBreak;
    std::string RawLine; // the whole line, when it tells more than the value text
    std::vector<std::string> Warnings;
};

std::vector<ExplainedLine> ExplainSettingsLines(const SettingsLineDetails& details,
                                                const SettingsRawLines& raw);
// The same from the bytes of a settings file in memory.
std::vector<ExplainedLine> ExplainSettingsBytes(std::string_view bytes);

// For each line: its value text, the value it gives, whether the text was well-formed, a plain
// warning for each way the value is not what it looks like or makes the fountain misbehave.
std::string ExplanationText(const std::vector<ExplainedLine>& lines);
bool AnyWarnings(const std::vector<ExplainedLine>& lines);
