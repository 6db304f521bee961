// The bash completion script of glowmote-render.

#include "tools/render-docs/BashCompletion.h"

#include "drawing/SoftwareSurface.h"
#include "offscreen/RenderOptions.h"

#include <string_view>
#include <vector>

namespace {

struct ValueKind {
    std::string_view Option;
    // "files EXT..." (no extension: any file), "folders", or "words WORD..."
    std::string Completion;
};

std::string FormatWords() {
    std::string words = "words";
    for (const PixelFormat format : {PixelFormat::Xrgb8888, PixelFormat::Rgb888,
                                     PixelFormat::Rgb565, PixelFormat::Rgb555, PixelFormat::Pal8}) {
        words += ' ';
        words += PixelFormatName(format);
    }
    return words;
}

std::string VideoSizeWords() {
    std::string words = "words";
    for (const NamedVideoSize& size : NamedVideoSizes) {
        words += ' ';
        words += size.Name;
    }
    return words;
}

std::string VideoFiles() {
    std::string files = "files";
    // The containers the video writer takes, as it tells them from a name.
    for (const std::string_view extension : {"mp4", "mkv", "webm", "mov", "avi"}) {
        std::string name = "a.";
        name += extension;
        if (!VideoContainerOf(name).empty()) {
            files += ' ';
            files += extension;
        }
    }
    return files;
}

std::vector<ValueKind> ValueKinds() {
#ifdef GLOWMOTE_RENDER_FFMPEG
    const std::string audio = "files wav flac mp3 ogg oga opus m4a aac aif aiff wma mka mp4 mkv "
                              "webm mov";
#else
    const std::string audio = "files wav";
#endif
    return {
        {"--audio", audio},
        {"--video", VideoFiles()},
        {"--gif", "files gif"},
        {"--settings", "files txt"},
        {"--explain-settings", "files txt"},
        {"--sheet", "files bmp"},
        {"--trace", "files"},
        {"--out", "folders"},
        {"--format", FormatWords()},
        {"--video-size", VideoSizeWords()},
        {"--video-fit", "words whole fill"},
        {"--quality", "words high standard small"},
        {"--background", "files png jpg jpeg"},
    };
}

std::string KindOf(const std::string& name, const std::string& argument) {
    for (const ValueKind& kind : ValueKinds()) {
        if (kind.Option == name) {
            return kind.Completion;
        }
    }
    if (argument == "FILE") {
        return "files";
    }
    return argument == "DIR" ? "folders" : "";
}

} // namespace

std::string BashCompletion(const HelpText& help) {
    std::string names;
    std::string cases;
    for (const HelpGroup& group : help.Groups) {
        for (const HelpOption& option : group.Options) {
            if (!names.empty()) {
                names += ' ';
            }
            names += option.Name;
            if (option.Argument.empty()) {
                continue;
            }
            std::string pattern = option.Name;
            for (const std::string& alias : option.Aliases) {
                pattern += "|" + alias;
            }
            const std::string kind = KindOf(option.Name, option.Argument);
            // A value of no kind (a number) gets no suggestion rather than the options.
            cases += "        " + pattern + ") _glowmote_render_values " +
                     (kind.empty() ? "none" : kind) + "; return ;;\n";
        }
    }
    return R"(# bash completion for glowmote-render, made from its --help.

# _glowmote_render_values KIND [EXT|WORD...]: fills COMPREPLY for the word being completed (in
# $cur): "files" with these extensions (any case; no extension: any file) and the folders to get
# there, "folders", "words" from the list, or "none".
_glowmote_render_values() {
    local kind=$1 name extension wanted
    shift
    COMPREPLY=()
    case $kind in
        folders)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
        files)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            while IFS= read -r name; do
                [ -d "$name" ] && continue
                if [ $# -eq 0 ]; then
                    COMPREPLY+=("$name")
                    continue
                fi
                extension=${name##*.}
                for wanted in "$@"; do
                    [ "${extension,,}" = "$wanted" ] && COMPREPLY+=("$name") && break
                done
            done < <(compgen -f -- "$cur") ;;
        words)
            mapfile -t COMPREPLY < <(compgen -W "$*" -- "$cur") ;;
    esac
}

_glowmote_render() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--name=value": bash splits at "=" unless COMP_WORDBREAKS lacks it.
    if [ "$cur" = = ]; then
        cur= prev=${COMP_WORDS[COMP_CWORD - 1]}
    elif [ "$prev" = = ] && [ "$COMP_CWORD" -gt 1 ]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    case $prev in
)" + cases +
           R"(    esac
    mapfile -t COMPREPLY < <(compgen -W ")" +
           names + R"(" -- "$cur")
}
complete -F _glowmote_render glowmote-render
)";
}
