// TextDrawing: shaping with HarfBuzz, glyphs from FreeType, fallback fonts from fontconfig, the
// order of mixed-direction lines from FriBidi.

#include "tools/render/ffmpeg/TextDrawing.h"

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80         ? 1
                           : (byte >> 5) == 6  ? 2
                           : (byte >> 4) == 14 ? 3
                           : (byte >> 3) == 30 ? 4
                                               : 0;
        char32_t code = length == 1   ? byte
                        : length == 2 ? byte & 0x1F
                        : length == 3 ? byte & 0x0F
                                      : byte & 0x07;
        bool valid = length != 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= least[length] && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF);
        // Broken bytes read as the replacement character; control characters as spaces.
        out += !valid ? U'\uFFFD' : code < 0x20 || code == 0x7F ? U' ' : code;
        i += valid ? length : 1;
    }
    return out;
}

struct Face {
    FT_Face Handle = nullptr;
    hb_font_t* Shaper = nullptr;
    int32_t Pixels = 0; // the size both are set to
};

// One stretch of the line in one font, shaped.
struct Run {
    size_t Start = 0, Length = 0;
    size_t Font = 0;
    int Level = 0; // its embedding level: odd for right to left
    std::vector<hb_glyph_info_t> Glyphs;
    std::vector<hb_glyph_position_t> Positions;
    int64_t Advance = 0; // 26.6
};

// The embedding level of each character of a paragraph by the Unicode Bidirectional Algorithm,
// trailing spaces at the paragraph's own. `rightToLeft`: the paragraph's direction, or with
// `decide` set to that of its first strong character (left to right where there is none). That
// is a browser's dir=auto, which unlike the algorithm's own rule looks inside isolates too: the
// page draws its lines so, and both must start them on the same side.
std::vector<int> BidiLevels(const std::u32string& text, bool decide, bool& rightToLeft) {
    const auto length = static_cast<FriBidiStrIndex>(text.size());
    const auto* characters = reinterpret_cast<const FriBidiChar*>(text.data());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    fribidi_get_bidi_types(characters, length, types.data());
    fribidi_get_bracket_types(characters, length, types.data(), brackets.data());
    if (decide) {
        const auto strong = std::find_if(types.begin(), types.end(), [](FriBidiCharType type) {
            return type == FRIBIDI_TYPE_LTR || type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL;
        });
        rightToLeft = strong != types.end() && *strong != FRIBIDI_TYPE_LTR;
    }
    FriBidiParType base = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (text.empty() ||
        fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base,
                                            levels.data()) == 0 ||
        fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), length, 0, base, levels.data(),
                             nullptr, nullptr) == 0) {
        // Nothing to order (or no memory to order it with): one run in the paragraph's direction.
        levels.assign(text.size(), rightToLeft ? 1 : 0);
    }
    if (!rightToLeft &&
        std::all_of(levels.begin(), levels.end(), [](FriBidiLevel level) { return level == 0; })) {
        return {};
    }
    return {levels.begin(), levels.end()};
}

// The script of each character, those common to several (spaces, digits, punctuation, marks)
// taking their neighbours': the one before them, or at the start the first after.
std::vector<hb_script_t> Scripts(const std::u32string& text) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(text.size(), HB_SCRIPT_COMMON);
    hb_script_t last = HB_SCRIPT_INVALID;
    size_t firstReal = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        const hb_script_t script = hb_unicode_script(unicode, text[i]);
        if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
            script != HB_SCRIPT_UNKNOWN) {
            last = script;
            firstReal = std::min(firstReal, i);
        }
        scripts[i] = last;
    }
    for (size_t i = 0; i < firstReal && i < text.size(); ++i) {
        scripts[i] = firstReal < text.size() ? scripts[firstReal] : HB_SCRIPT_COMMON;
    }
    return scripts;
}

// Characters that draw nothing themselves (direction marks and isolates, joiners, variation
// selectors, soft hyphens): Unicode's Default_Ignorable_Code_Point.
bool DefaultIgnorable(char32_t c) {
    return c == 0xAD || c == 0x34F || c == 0x61C || (c >= 0x115F && c <= 0x1160) ||
           (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

// Where a line may be cut: at the start of a shaped cluster and not before a mark or after a
// joiner, so no cluster loses a part.
bool CutsCluster(const std::u32string& text, size_t at) {
    if (at == 0 || at >= text.size()) {
        return false;
    }
    const hb_unicode_general_category_t category =
        hb_unicode_general_category(hb_unicode_funcs_get_default(), text[at]);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || text[at] == U'\u200D' ||
           text[at - 1] == U'\u200D' || (text[at] >= U'\uFE00' && text[at] <= U'\uFE0F');
}

} // namespace

struct TextDrawing::Fonts {
    FT_Library Library = nullptr;
    std::vector<Face> Faces; // the first font, then fallbacks as they are needed
    std::map<std::string, size_t> ByFile;
    FcFontSet* Fallbacks = nullptr;
    std::map<char32_t, size_t> FontOf; // of characters the first font lacks; npos: none has it

    ~Fonts() {
        for (Face& face : Faces) {
            hb_font_destroy(face.Shaper);
            FT_Done_Face(face.Handle);
        }
        if (Fallbacks != nullptr) {
            FcFontSetDestroy(Fallbacks);
        }
        // Its configuration and caches too: the text is drawn once a run, and nothing else in
        // the program uses fontconfig (what it keeps would otherwise be reported as leaked).
        FcFini();
        if (Library != nullptr) {
            FT_Done_FreeType(Library);
        }
    }

    // The face of a file, loaded once; npos where FreeType cannot read it.
    size_t Load(const std::string& file, int index) {
        const std::string key = file + "#" + std::to_string(index);
        if (const auto found = ByFile.find(key); found != ByFile.end()) {
            return found->second;
        }
        FT_Face handle = nullptr;
        if (FT_New_Face(Library, file.c_str(), index, &handle) != 0 || handle == nullptr ||
            !FT_IS_SCALABLE(handle)) {
            if (handle != nullptr) {
                FT_Done_Face(handle);
            }
            ByFile[key] = std::string::npos;
            return std::string::npos;
        }
        Faces.push_back({handle, nullptr, 0});
        ByFile[key] = Faces.size() - 1;
        return Faces.size() - 1;
    }

    Face& Sized(size_t font, int32_t pixels) {
        Face& face = Faces[font];
        if (face.Pixels != pixels || face.Shaper == nullptr) {
            FT_Set_Pixel_Sizes(face.Handle, 0, static_cast<FT_UInt>(pixels));
            hb_font_destroy(face.Shaper);
            face.Shaper = hb_ft_font_create_referenced(face.Handle);
            face.Pixels = pixels;
        }
        return face;
    }

    // The font that draws `code`: the first if it has it, else the first fallback with it.
    size_t FontFor(char32_t code) {
        if (FT_Get_Char_Index(Faces[0].Handle, code) != 0) {
            return 0;
        }
        if (const auto found = FontOf.find(code); found != FontOf.end()) {
            return found->second;
        }
        size_t font = std::string::npos;
        if (Fallbacks == nullptr) {
            FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            Fallbacks = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
            FcPatternDestroy(pattern);
        }
        for (int i = 0; Fallbacks != nullptr && i < Fallbacks->nfont; ++i) {
            FcCharSet* characters = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetCharSet(Fallbacks->fonts[i], FC_CHARSET, 0, &characters) !=
                    FcResultMatch ||
                !FcCharSetHasChar(characters, code) ||
                FcPatternGetString(Fallbacks->fonts[i], FC_FILE, 0, &file) != FcResultMatch) {
                continue;
            }
            FcPatternGetInteger(Fallbacks->fonts[i], FC_INDEX, 0, &index);
            font = Load(reinterpret_cast<const char*>(file), index);
            if (font != std::string::npos && FT_Get_Char_Index(Faces[font].Handle, code) != 0) {
                break;
            }
            font = std::string::npos;
        }
        FontOf[code] = font;
        return font;
    }

    // The runs of `text` at `pixels` in logical order, shaped; characters no font has are left
    // out. `levels` (BidiLevels') splits the runs by direction and script too and gives each its
    // own; without them each run takes the direction and script HarfBuzz guesses for it.
    std::vector<Run> Shape(const std::u32string& text, const std::vector<int>& levels,
                           int32_t pixels, std::u32string& missing) {
        const bool ordered = !levels.empty();
        const std::vector<hb_script_t> scripts =
            ordered ? Scripts(text) : std::vector<hb_script_t>{};
        std::vector<Run> runs;
        for (size_t i = 0; i < text.size(); ++i) {
            // A character that draws nothing goes with the run it is in, whose shaping it
            // steers (a joiner, a selector) and which hides it; no font need have it.
            const bool ignorable = DefaultIgnorable(text[i]);
            const bool joinsRun =
                ignorable && !runs.empty() && runs.back().Start + runs.back().Length == i;
            size_t font = joinsRun ? runs.back().Font : FontFor(text[i]);
            if (font == std::string::npos && ignorable) {
                font = 0;
            }
            if (font == std::string::npos) {
                if (missing.find(text[i]) == std::u32string::npos) {
                    missing += text[i];
                }
                continue;
            }
            const int level = ordered ? levels[i] : 0;
            if (runs.empty() || runs.back().Font != font ||
                runs.back().Start + runs.back().Length != i || runs.back().Level != level ||
                (ordered && scripts[runs.back().Start] != scripts[i])) {
                runs.push_back({i, 0, font, level, {}, {}, 0});
            }
            ++runs.back().Length;
        }
        hb_buffer_t* buffer = hb_buffer_create();
        for (Run& run : runs) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                                static_cast<int>(text.size()), static_cast<unsigned>(run.Start),
                                static_cast<int>(run.Length));
            if (ordered) {
                hb_buffer_set_direction(buffer,
                                        run.Level % 2 != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
                hb_buffer_set_script(buffer, scripts[run.Start]);
            }
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(Sized(run.Font, pixels).Shaper, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
            run.Glyphs.assign(infos, infos + count);
            run.Positions.assign(positions, positions + count);
            for (unsigned g = 0; g < count; ++g) {
                run.Advance += positions[g].x_advance;
            }
        }
        hb_buffer_destroy(buffer);
        return runs;
    }
};

TextDrawing::TextDrawing() = default;
TextDrawing::~TextDrawing() = default;

bool TextDrawing::Open(const std::string& fontPath, std::string& error) {
    fonts_ = std::make_unique<Fonts>();
    if (FT_Init_FreeType(&fonts_->Library) != 0) {
        error = "cannot start FreeType";
        return false;
    }
    std::string file = fontPath;
    int index = 0;
    if (file.empty()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(DefaultFontFamily));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        FcChar8* found = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &found) == FcResultMatch) {
            file = reinterpret_cast<const char*>(found);
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
        }
        if (match != nullptr) {
            FcPatternDestroy(match);
        }
        if (file.empty()) {
            error = std::string("no font for the text: install ") + DefaultFontFamily +
                    " (fonts-dejavu-core) or give --font";
            return false;
        }
    }
    if (fonts_->Load(file, index) != 0) {
        error = "cannot read font " + file + ": not a font FreeType can scale";
        return false;
    }
    return true;
}

LineLayout TextDrawing::Layout(const std::string& utf8, const TextLine& line,
                               std::u32string& missing) {
    Fonts& fonts = *fonts_;
    LineLayout layout;
    std::u32string text = DecodeUtf8(utf8);
    // The paragraph's direction is the whole text's, so that cutting it moves nothing.
    std::vector<int> levels = BidiLevels(text, true, layout.RightToLeft);
    const int64_t room = int64_t{line.Box.Width} * 64;
    const auto width = [](const std::vector<Run>& runs) {
        int64_t total = 0;
        for (const Run& run : runs) {
            total += run.Advance;
        }
        return total;
    };
    // Shrunk to fit, down to seven tenths; then cut, with an ellipsis.
    int32_t pixels = line.FontPixels;
    std::vector<Run> runs = fonts.Shape(text, levels, pixels, missing);
    const int32_t smallest = std::max(1, line.FontPixels * 7 / 10);
    while (width(runs) > room && pixels > smallest) {
        pixels =
            std::max<int32_t>(smallest, std::min<int64_t>(pixels - 1, pixels * room / width(runs)));
        runs = fonts.Shape(text, levels, pixels, missing);
    }
    if (width(runs) > room) {
        // The places it may be cut: where the shaper's clusters start, in logical order.
        std::vector<bool> starts(text.size() + 1, false);
        starts[0] = starts[text.size()] = true;
        for (const Run& run : runs) {
            starts[run.Start] = true;
            for (const hb_glyph_info_t& glyph : run.Glyphs) {
                starts[glyph.cluster] = true;
            }
        }
        std::vector<size_t> cuts;
        for (size_t at = 0; at <= text.size(); ++at) {
            if (starts[at] && !CutsCluster(text, at)) {
                cuts.push_back(at);
            }
        }
        // The ellipsis at the logical end, in the paragraph's direction whatever precedes it.
        const auto shortened = [&](size_t keep, std::vector<int>& cutLevels) {
            std::u32string cut = text.substr(0, keep) + U"\u2026";
            bool direction = layout.RightToLeft;
            cutLevels = BidiLevels(cut, false, direction);
            if (!cutLevels.empty()) {
                cutLevels.back() = layout.RightToLeft ? 1 : 0;
            }
            return cut;
        };
        size_t low = 0, high = cuts.size() - 1;
        std::u32string ignored;
        std::vector<int> cutLevels;
        while (low < high) {
            const size_t middle = (low + high + 1) / 2;
            const std::u32string cut = shortened(cuts[middle], cutLevels);
            if (width(fonts.Shape(cut, cutLevels, pixels, ignored)) <= room) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        text = shortened(cuts[low], levels);
        runs = fonts.Shape(text, levels, pixels, ignored);
        layout.Cut = true;
    }
    // Visual order (the rule L2 on whole runs, each of one level): from the highest level down to
    // the lowest odd one, every stretch of runs at that level or above is reversed. A run's own
    // glyphs come from HarfBuzz in visual order already.
    int highest = 0, lowestOdd = 255;
    for (const Run& run : runs) {
        highest = std::max(highest, run.Level);
        lowestOdd = run.Level % 2 != 0 ? std::min(lowestOdd, run.Level) : lowestOdd;
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (auto first = runs.begin(); first != runs.end();) {
            if (first->Level < level) {
                ++first;
                continue;
            }
            auto last = first;
            while (last != runs.end() && last->Level >= level) {
                ++last;
            }
            std::reverse(first, last);
            first = last;
        }
    }
    const int64_t used = std::min(width(runs), room);
    int64_t pen = int64_t{line.Box.X} * 64;
    if (line.Align == TextAlign::Centre) {
        pen += (room - used) / 2;
    } else if (layout.RightToLeft) {
        pen += room - used;
    }
    for (const Run& run : runs) {
        for (size_t g = 0; g < run.Glyphs.size(); ++g) {
            const hb_glyph_position_t& position = run.Positions[g];
            layout.Glyphs.push_back({run.Font, run.Glyphs[g].codepoint, run.Glyphs[g].cluster, pen,
                                     position.x_advance, position.x_offset, position.y_offset});
            pen += position.x_advance;
        }
    }
    layout.Text = std::move(text);
    layout.Pixels = pixels;
    return layout;
}

void TextDrawing::Draw(const std::string& utf8, const TextLine& line, uint32_t colour,
                       RgbImage& frame, std::u32string& missing) {
    const LineLayout layout = Layout(utf8, line, missing);
    const int32_t left = std::max(0, line.Box.X), top = std::max(0, line.Box.Y);
    const int32_t right = std::min(frame.Width, line.Box.X + line.Box.Width);
    const int32_t bottom = std::min(frame.Height, line.Box.Y + line.Box.Height);
    const int red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
    for (const PlacedGlyph& glyph : layout.Glyphs) {
        Face& face = fonts_->Sized(glyph.Font, layout.Pixels);
        if (FT_Load_Glyph(face.Handle, glyph.Glyph, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face.Handle->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        const FT_GlyphSlot slot = face.Handle->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int32_t x0 =
            static_cast<int32_t>((glyph.X + glyph.OffsetX + 32) >> 6) + slot->bitmap_left;
        const int32_t y0 = line.Baseline - ((glyph.OffsetY + 32) >> 6) - slot->bitmap_top;
        for (int32_t row = 0; row < static_cast<int32_t>(bitmap.rows); ++row) {
            const int32_t y = y0 + row;
            if (y < top || y >= bottom) {
                continue;
            }
            const unsigned char* coverage = bitmap.buffer + row * bitmap.pitch;
            for (int32_t column = 0; column < static_cast<int32_t>(bitmap.width); ++column) {
                const int32_t x = x0 + column;
                const int a = coverage[column];
                if (x < left || x >= right || a == 0) {
                    continue;
                }
                uint8_t* p = frame.Row(y) + static_cast<size_t>(x) * 3;
                p[0] = static_cast<uint8_t>((p[0] * (255 - a) + red * a + 127) / 255);
                p[1] = static_cast<uint8_t>((p[1] * (255 - a) + green * a + 127) / 255);
                p[2] = static_cast<uint8_t>((p[2] * (255 - a) + blue * a + 127) / 255);
            }
        }
    }
}
