// The settings explainer: what each line of a settings file gives, and its warnings.

#include "offscreen/Explain.h"

#include "fountain/SettingsTable.h"
#include "offscreen/TraceLine.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Bytes outside printable ASCII as escapes, so that a stray tab or byte-order mark shows.
std::string Escaped(std::string_view bytes) {
    std::string text;
    for (const char character : bytes) {
        // Where char is signed, a byte such as EF would be negative and print as FFFFFFEF; as
        // unsigned char it stays within two hex digits, and the escape with its closing null fits
        // the buffer.
        const auto byte = static_cast<unsigned char>(character);
        // A backslash is doubled so that the two characters \t typed in the file cannot be
        // mistaken for the escape of a real tab.
        if (character == '"' || character == '\\') {
            text += '\\';
            text += character;
        } else if (character == '\t') {
            text += "\\t";
        } else if (byte < 32 || byte > 126) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            text += escape;
        } else {
            text += character;
        }
    }
    return text;
}

// A cut text ends in an ellipsis and carries the length of the whole value text, counted before
// escaping, since the quoted part alone no longer shows it.
std::string Quoted(const SettingsLineDetail& line) {
    std::string text = "\"" + Escaped(line.PrefixText());
    if (line.PrefixCut) {
        return text + "...\" (" + std::to_string(line.ValueTextLength) + " characters)";
    }
    return text + "\"";
}

// The switch has no default, so a compiler can warn when a new form is left out.
const char* FormName(ValueForm form) {
    switch (form) {
    case ValueForm::Empty:
        return "empty";
    case ValueForm::WellFormed:
        return "well-formed";
    case ValueForm::Malformed:
        break;
    }
    return "malformed";
}

// Whether the parser finds `text` malformed even with a digit after it: every unfinished number
// ("-", "2.5e", "0x") becomes well-formed with one, so this is true exactly once a character has
// broken the form. Asking the parser itself keeps the explanation from drifting apart from it.
template <class Conversion> bool BrokenBy(std::string_view text) {
    Conversion conversion;
    conversion.Feed(text);
    conversion.Feed('0');
    return conversion.Form() == ValueForm::Malformed;
}

// Tries ever longer beginnings and returns the zero-based index of the character that first breaks
// the form. For "1.4.2" the beginnings up to "1.4" still pass; "1.4." fails at length 4, which
// gives 3. No result means that the text merely stops too early, or that the break lies beyond the
// part that was kept.
template <class Conversion> std::optional<size_t> BreakPosition(std::string_view text) {
    for (size_t length = 1; length <= text.size(); ++length) {
        if (BrokenBy<Conversion>(text.substr(0, length))) {
            return length - 1;
        }
    }
    return std::nullopt;
}

bool IsDigit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// The digits that count in a malformed text, up to its break: for a real value both runs of
// decimal digits, for SpriteStyle the decimal digits or the hexadecimal ones after a prefix.
std::string CountedDigits(std::string_view text, bool integer) {
    // The caller has already cut the text at its break, so "1.4.2" arrives as "1.4" and gives
    // "14". For an integer, "0x1G" arrives as "0x1" and gives "1": the prefix is skipped, or its 0
    // would count as a digit.
    bool hex = false;
    size_t start = 0;
    if (integer) {
        if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
            hex = true;
            start = 1;
        } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            hex = true;
            start = 2;
        }
    }
    std::string digits;
    for (size_t i = start; i < text.size(); ++i) {
        if (!integer && (text[i] == 'e' || text[i] == 'E')) {
            break; // the exponent takes no part
        }
        if (IsDigit(text[i], hex)) {
            digits += text[i];
        } else if (integer && !(i == 0 && (text[i] == '+' || text[i] == '-'))) {
            break; // an integer's digits are one run
        }
    }
    return digits;
}

std::string MalformedWarning(const ExplainedLine& explained, std::string_view text, bool integer,
                             bool cut) {
    // Reads BreakPosition, DigitsBeforeBreak and Value, so the caller must fill all three first.
    // For "1.4.2" it names character 4, counting from 1, and the digits "14".
    std::string why;
    if (explained.BreakPosition) {
        const size_t at = *explained.BreakPosition;
        why = "not a well-formed number: its character " + std::to_string(at + 1) + ", \"" +
              Escaped(text.substr(at, 1)) + "\", breaks the form";
    } else if (cut) {
        why = "not a well-formed number: a character after the first " +
              std::to_string(SettingsLineDetail::PrefixCapacity) + " breaks the form";
    } else {
        why = "not a well-formed number: it ends before the number is complete";
    }
    const std::string& digits = explained.DigitsBeforeBreak;
    if (digits.empty()) {
        return why + "; no digits come before that, so it gives 0";
    }
    return why +
           (integer ? "; the digits before that, \"" + digits +
                          "\", read as one whole number with no sign, give "
                    : "; the digits before that, \"" + digits +
                          "\", read together as one whole number (sign, point and "
                          "exponent take no part), give ") +
           explained.Value;
}

// Tells a number that shrank to 0 from one written as 0: "1e-400" has a 1 before its exponent,
// while in "0e5" the 5 belongs to the exponent and does not count.
bool HasNonZeroMantissaDigit(std::string_view text) {
    for (const char c : text) {
        if (c == 'e' || c == 'E') {
            break;
        }
        if (c >= '1' && c <= '9') {
            return true;
        }
    }
    return false;
}

void ValueWarnings(const SettingDescription& setting, const SettingsLineDetail& line,
                   std::vector<std::string>& out) {
    const double value = line.Value;
    if (setting.Kind == SettingKind::Real) {
        // Values beyond the range are kept finite at the largest double, so equality with it, in
        // either sign, catches them; a test for infinity would not.
        if (std::fabs(value) == std::numeric_limits<double>::max()) {
            out.push_back("the number is at or beyond the largest double, so it gives the largest "
                          "double, " +
                          FormatDouble(value) + ": the particles' arithmetic breaks down");
        } else if (value == 0 && line.Form == ValueForm::WellFormed &&
                   HasNonZeroMantissaDigit(line.PrefixText())) {
            out.push_back("the number is too small for a double and gives 0");
        }
    } else if (value == std::numeric_limits<int32_t>::max() ||
               value == std::numeric_limits<int32_t>::min()) {
        out.push_back("the number may not fit in 32 bits: it gives the nearest 32-bit limit, " +
                      std::to_string(static_cast<int64_t>(value)));
    }
    // Independent of the checks above, so one value can earn two warnings: a SpriteStyle of
    // 2147483647 is at the limit and also outside 0 to 3.
    if (setting.Warning.Applies(value)) {
        out.push_back(setting.Warning.Text);
    }
}

} // namespace

// May be called again with the next piece, as the position is kept in the members. Bytes after the
// last settings line are ignored.
void SettingsRawLines::Feed(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count && current_ < SettingsLineCount; ++i) {
        // Set before the byte is looked at, so a line counts as begun even if it holds just its
        // line feed: "0.2\n" begins one line, "0.2\n\n" two.
        linesBegun_ = current_ + 1;
        const char c = static_cast<char>(bytes[i]);
        if (c == '\n') {
            ++current_;
        } else if (c != '\r') {
            if (lengths_[current_] < Capacity) {
                lines_[current_][lengths_[current_]++] = c;
            } else {
                // The rest of a long line is dropped but still read through to its line feed, so
                // the lines after it keep their numbers.
                cut_[current_] = true;
            }
        }
    }
}

// Both arguments must come from the same bytes, because one index picks the detail, the raw line
// and the table entry.
std::vector<ExplainedLine> ExplainSettingsLines(const SettingsLineDetails& details,
                                                const SettingsRawLines& raw) {
    std::vector<ExplainedLine> lines;
    for (size_t index = 0; index < details.size(); ++index) {
        const SettingsLineDetail& line = details[index];
        const SettingDescription& setting = SettingsTable[index];
        const bool integer = setting.Kind == SettingKind::Integer;
        ExplainedLine explained;
        explained.Number = static_cast<int>(index + 1);
        explained.Setting = setting.Name;
        explained.Quoted = Quoted(line);
        // The detail holds a double for either kind; the cast prints SpriteStyle as "2", not
        // "2.000000".
        explained.Value =
            integer ? std::to_string(static_cast<int64_t>(line.Value)) : FormatDouble(line.Value);
        explained.Form = line.Form;
        std::vector<std::string>& warnings = explained.Warnings;

        const std::string_view text = line.PrefixText();
        if (index == 0 && raw.Line(0).substr(0, ByteOrderMark.size()) == ByteOrderMark) {
            warnings.push_back("the file begins with a UTF-8 byte-order mark (bytes EF BB BF); the "
                               "plug-in does not skip it but reads it as the first characters of "
                               "line 1: save the file without it, as plain text");
        }
        if (!raw.Present(index)) {
            warnings.push_back("the line is missing (the file ends before it): " +
                               explained.Setting + " reads as " + explained.Value);
        }
        const std::string_view rawLine = raw.Line(index);
        // The value text is empty here, so its quotation would show nothing of what was typed;
        // RawLine is filled in this case alone to show it.
        if (!rawLine.empty() && rawLine[0] == ' ') {
            explained.RawLine = "\"" + Escaped(rawLine) + (raw.Cut(index) ? "...\"" : "\"");
            warnings.push_back("the line begins with a space, which ends its value text at once: "
                               "the value text is empty and gives 0, whatever follows");
        }
        if (line.Form == ValueForm::Malformed) {
            // The conversion must match the setting's kind, as the two accept different forms.
            explained.BreakPosition = integer ? BreakPosition<IntegerConversion>(text)
                                              : BreakPosition<RealConversion>(text);
            // Without a break the whole kept text is searched: "2.5e" gives "25", and "-" gives no
            // digits.
            explained.DigitsBeforeBreak = CountedDigits(
                text.substr(0, explained.BreakPosition.value_or(text.size())), integer);
            warnings.push_back(MalformedWarning(explained, text, integer, line.PrefixCut));
        }
        if (line.HasTab) {
            warnings.push_back("a tab does not end the value text, only a space does: write a "
                               "space before the remark");
        }
        if (line.HasDecimalComma) {
            warnings.push_back("a decimal comma is not a decimal point: write \".\" instead");
        }
        ValueWarnings(setting, line, warnings);
        // The warnings reference points into explained, so nothing may be added through it after
        // this move.
        lines.push_back(std::move(explained));
    }
    return lines;
}

// The reader and the raw lines get the same bytes. Finish comes before the details are used; the
// raw lines need no such step, since they count a line from its first byte. The settings are only
// somewhere for the reader to write and are then dropped.
std::vector<ExplainedLine> ExplainSettingsBytes(std::string_view bytes) {
    Settings settings;
    SettingsLineDetails details;
    SettingsReader reader(settings, &details);
    SettingsRawLines raw;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    reader.Feed(data, bytes.size());
    raw.Feed(data, bytes.size());
    reader.Finish();
    return ExplainSettingsLines(details, raw);
}

std::string ExplanationText(const std::vector<ExplainedLine>& lines) {
    std::string text;
    for (const ExplainedLine& line : lines) {
        text += "line " + std::to_string(line.Number) + " (" + line.Setting + "): " + line.Quoted +
                " gives " + line.Value + " (" + FormName(line.Form) + ")\n";
        if (!line.RawLine.empty()) {
            text += "  the whole line: " + line.RawLine + "\n";
        }
        for (const std::string& warning : line.Warnings) {
            text += "  warning: " + warning + "\n";
        }
    }
    return text;
}

// False does not mean that each line holds a number: an empty form adds no warning of its own,
// only what its value of 0 sets off for that setting.
bool AnyWarnings(const std::vector<ExplainedLine>& lines) {
    for (const ExplainedLine& line : lines) {
        if (!line.Warnings.empty()) {
            return true;
        }
    }
    return false;
}
