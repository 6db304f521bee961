// SettingsReader: the parser of glowmote.txt, fed its bytes in pieces of any size.

#include "fountain/SettingsReader.h"

#include "fountain/SettingsTable.h"

#include <cstring>

namespace {

constexpr uint8_t LineFeed = 10;
constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t Space = 32;

bool IsIntegerLine(int line) {
    return SettingsTable[static_cast<size_t>(line)].Kind == SettingKind::Integer;
}

} // namespace

// The state between bytes lives in members, so a piece may end anywhere, even inside a number or
// remark, and the next call carries on there. Bytes after the seventh line feed are ignored.
void SettingsReader::Feed(const uint8_t* bytes, size_t count) {
    const uint8_t* next = bytes;
    const uint8_t* const end = bytes + count;
    while (next != end && !Complete()) {
        if (InRemark) {
            // The remark is skipped unread up to the line feed.
            const void* lineFeed = std::memchr(next, LineFeed, static_cast<size_t>(end - next));
            if (lineFeed == nullptr) {
                return;
            }
            // The pointer stays on the line feed itself, so the read below takes it and ends the
            // line.
            next = static_cast<const uint8_t*>(lineFeed);
        }
        const uint8_t byte = *next++;
        if (byte == LineFeed) {
            EndLine();
        } else if (byte == Space) {
            InRemark = true;
        } else if (byte != CarriageReturn) {
            // A carriage return is never part of a line's text, wherever it stands.
            FeedValue(static_cast<char>(byte));
        }
    }
}

// Called only while a line is still open, since Stored indexes SettingsTable and must stay below
// seven.
void SettingsReader::FeedValue(char character) {
    if (IsIntegerLine(Stored)) {
        Integer.Feed(character);
    } else {
        Real.Feed(character);
    }

    if (Current.PrefixLength < SettingsLineDetail::PrefixCapacity) {
        Current.Prefix[Current.PrefixLength++] = character;
    } else {
        Current.PrefixCut = true;
    }
    ++Current.ValueTextLength;
    const bool digit = character >= '0' && character <= '9';
    Current.HasTab = Current.HasTab || character == '\t';
    // Tested before the flags below move on: in "1,5" the comma after 1 sets CommaAfterDigit, and
    // the 5 then finds it set.
    Current.HasDecimalComma = Current.HasDecimalComma || (digit && CommaAfterDigit);
    CommaAfterDigit = character == ',' && PreviousDigit;
    PreviousDigit = digit;
}

void SettingsReader::EndLine() {
    const SettingDescription& setting = SettingsTable[static_cast<size_t>(Stored)];
    double value = 0.0;
    if (setting.Kind == SettingKind::Integer) {
        const int32_t number = Integer.Value();
        Target.*setting.Integer = number;
        value = number;
        Current.Form = Integer.Form();
    } else {
        value = Real.Value();
        Target.*setting.Real = value;
        Current.Form = Real.Form();
    }
    if (Details != nullptr) {
        Current.Value = value;
        (*Details)[static_cast<size_t>(Stored)] = Current;
    }

    // Stored moves on only after its last use as this line's index; everything kept per line then
    // starts afresh, or the next value would continue this one.
    ++Stored;
    InRemark = false;
    Real = RealConversion{};
    Integer = IntegerConversion{};
    Current = SettingsLineDetail{};
    PreviousDigit = false;
    CommaAfterDigit = false;
}

// Ends an unterminated last line first, then stores 0 for each line never reached. After "1\n2"
// the 2 is stored, then five zeros.
void SettingsReader::Finish() {
    while (!Complete()) {
        EndLine();
    }
}

// The reader writes through a reference into the by-value parameter, so the caller's own settings
// stay unchanged.
Settings ReadSettingsText(std::string_view text, Settings initial) {
    SettingsReader reader(initial);
    reader.Feed(text);
    reader.Finish();
    return initial;
}
