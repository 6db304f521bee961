// TextDrawing: shaping with HarfBuzz, glyphs from FreeType, fallback fonts from fontconfig.

#include "tools/render/ffmpeg/TextDrawing.h"

#include <fontconfig/fontconfig.h>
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
    std::vector<hb_glyph_info_t> Glyphs;
    std::vector<hb_glyph_position_t> Positions;
    int64_t Advance = 0; // 26.6
};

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

    // The runs of `text` at `pixels`, shaped; characters no font has are left out.
    std::vector<Run> Shape(const std::u32string& text, int32_t pixels, std::u32string& missing) {
        std::vector<Run> runs;
        for (size_t i = 0; i < text.size(); ++i) {
            const size_t font = FontFor(text[i]);
            if (font == std::string::npos) {
                if (missing.find(text[i]) == std::u32string::npos) {
                    missing += text[i];
                }
                continue;
            }
            if (runs.empty() || runs.back().Font != font ||
                runs.back().Start + runs.back().Length != i) {
                runs.push_back({i, 0, font, {}, {}, 0});
            }
            ++runs.back().Length;
        }
        hb_buffer_t* buffer = hb_buffer_create();
        for (Run& run : runs) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                                static_cast<int>(text.size()), static_cast<unsigned>(run.Start),
                                static_cast<int>(run.Length));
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

void TextDrawing::Draw(const std::string& utf8, const TextLine& line, uint32_t colour,
                       RgbImage& frame, std::u32string& missing) {
    Fonts& fonts = *fonts_;
    std::u32string text = DecodeUtf8(utf8);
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
    std::vector<Run> runs = fonts.Shape(text, pixels, missing);
    const int32_t smallest = std::max(1, line.FontPixels * 7 / 10);
    while (width(runs) > room && pixels > smallest) {
        pixels =
            std::max<int32_t>(smallest, std::min<int64_t>(pixels - 1, pixels * room / width(runs)));
        runs = fonts.Shape(text, pixels, missing);
    }
    if (width(runs) > room) {
        size_t low = 0, high = text.size();
        std::u32string ignored;
        while (low < high) {
            const size_t keep = (low + high + 1) / 2;
            const std::u32string cut = text.substr(0, keep) + U"\u2026";
            if (width(fonts.Shape(cut, pixels, ignored)) <= room) {
                low = keep;
            } else {
                high = keep - 1;
            }
        }
        text = text.substr(0, low) + U"\u2026";
        runs = fonts.Shape(text, pixels, ignored);
    }
    // Right to left where the line's first run is: its runs go from the right.
    bool rightToLeft = false;
    if (!runs.empty()) {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                            static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        rightToLeft = hb_buffer_get_direction(buffer) == HB_DIRECTION_RTL;
        hb_buffer_destroy(buffer);
        if (rightToLeft) {
            std::reverse(runs.begin(), runs.end());
        }
    }
    const int64_t used = std::min(width(runs), room);
    int64_t pen = int64_t{line.Box.X} * 64;
    if (line.Align == TextAlign::Centre) {
        pen += (room - used) / 2;
    } else if (rightToLeft) {
        pen += room - used;
    }
    const int32_t left = std::max(0, line.Box.X), top = std::max(0, line.Box.Y);
    const int32_t right = std::min(frame.Width, line.Box.X + line.Box.Width);
    const int32_t bottom = std::min(frame.Height, line.Box.Y + line.Box.Height);
    const int red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
    for (const Run& run : runs) {
        Face& face = fonts.Sized(run.Font, pixels);
        for (size_t g = 0; g < run.Glyphs.size(); ++g) {
            const hb_glyph_position_t& position = run.Positions[g];
            if (FT_Load_Glyph(face.Handle, run.Glyphs[g].codepoint, FT_LOAD_DEFAULT) == 0 &&
                FT_Render_Glyph(face.Handle->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_GlyphSlot slot = face.Handle->glyph;
                const FT_Bitmap& bitmap = slot->bitmap;
                const int32_t x0 =
                    static_cast<int32_t>((pen + position.x_offset + 32) >> 6) + slot->bitmap_left;
                const int32_t y0 =
                    line.Baseline - ((position.y_offset + 32) >> 6) - slot->bitmap_top;
                for (int32_t row = 0; row < static_cast<int32_t>(bitmap.rows); ++row) {
                    const int32_t y = y0 + row;
                    if (y < top || y >= bottom) {
                        continue;
                    }
                    const unsigned char* coverage = bitmap.buffer + row * bitmap.pitch;
                    for (int32_t column = 0; column < static_cast<int32_t>(bitmap.width);
                         ++column) {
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
            pen += position.x_advance;
        }
    }
}
