// libFuzzer target for the settings reader: any bytes must read without a fault, give finite
// values, read alike whole and in pieces, and agree with a plain line-by-line reading of the text.
#include "fountain/SettingsReader.h"
#include "fountain/SettingsTable.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool Same(const Settings& a, const Settings& b) {
    for (const SettingDescription& setting : SettingsTable) {
        const bool same =
            setting.Kind == SettingKind::Integer
                ? a.*setting.Integer == b.*setting.Integer
                : std::memcmp(&(a.*setting.Real), &(b.*setting.Real), sizeof(double)) == 0;
        if (!same) {
            return false;
        }
    }
    return true;
}

// The lines as the file's reader sees them: split at line feeds, carriage returns left out.
std::vector<std::string> Lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() <= SettingsLineCount; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else if (data[i] != '\r') {
            lines.back() += static_cast<char>(data[i]);
        }
    }
    lines.resize(SettingsLineCount);
    return lines;
}

// A well-formed decimal must give the correctly rounded double that the C library gives, kept
// finite beyond the range.
void CheckAgainstStrtod(const std::string& text, double value) {
    if (text.size() > 400) {
        return;
    }
    const double expected = std::strtod(text.c_str(), nullptr);
    if (std::isinf(expected)) {
        Check(value == std::copysign(std::numeric_limits<double>::max(), expected));
    } else {
        Check(value == expected);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Settings untouched{11, 12, 13, 14, 15, 16, 17};

    Settings whole = untouched;
    SettingsLineDetails details;
    SettingsReader wholeReader(whole, &details);
    wholeReader.Feed(data, size);
    wholeReader.Finish();
    Check(wholeReader.Complete());

    for (const SettingDescription& setting : SettingsTable) {
        Check(std::isfinite(SettingValue(whole, setting)));
    }

    // The same bytes in pieces of a size the input itself picks.
    const size_t piece = size == 0 ? 1 : 1 + data[size - 1] % 31;
    Settings pieces = untouched;
    SettingsReader piecesReader(pieces);
    for (size_t offset = 0; offset < size; offset += piece) {
        piecesReader.Feed(data + offset, std::min(piece, size - offset));
    }
    piecesReader.Finish();
    Check(Same(whole, pieces));

    const std::vector<std::string> lines = Lines(data, size);
    Settings model = untouched;
    for (size_t k = 0; k < SettingsLineCount; ++k) {
        const SettingDescription& setting = SettingsTable[k];
        if (setting.Kind == SettingKind::Integer) {
            model.*setting.Integer = ConvertInteger(ValueText(lines[k]));
            continue;
        }
        const std::string text(ValueText(lines[k]));
        model.*setting.Real = ConvertReal(text);
        if (details[k].Form == ValueForm::WellFormed) {
            CheckAgainstStrtod(text, model.*setting.Real);
        }
        Check(details[k].ValueTextLength == text.size());
        Check(details[k].PrefixText() == std::string_view(text).substr(0, details[k].PrefixLength));
        Check(details[k].HasTab == (text.find('\t') != std::string::npos));
    }
    Check(Same(whole, model));
    return 0;
}
