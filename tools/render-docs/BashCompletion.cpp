// The bash completion script of glowmote-render.

#include "tools/render-docs/BashCompletion.h"

#include "tools/render/command/RenderOptions.h"

#include <string_view>

namespace {

// "files EXT..." (no extension: any file), "folders", "words WORD..." or "none" (a number).
std::string KindOf(const OptionRow& row) {
    // A fixed list of choices wins over the other kinds. The result is spliced unquoted into the
    // script, where bash splits it at spaces: the first word becomes KIND and the rest its
    // arguments, so no choice may hold a space.
    if (!row.Choices.empty()) {
        std::string words = "words";
        for (const std::string_view choice : row.Choices) {
            words += ' ';
            words += choice;
        }
        return words;
    }
    // A file, or a value that may be one (--background: a colour or a picture).
    if (row.Argument == "FILE" || !row.Extensions.empty()) {
        // Without extensions this stays the bare word "files", which leaves the shell function no
        // arguments and makes it offer every file name. Extensions must be in lower case, since
        // the script lowers only the file's own before comparing.
        std::string files = "files";
        if (!row.Extensions.empty()) {
            files += ' ';
            files += row.Extensions;
        }
        return files;
    }
    return row.Argument == "DIR" ? "folders" : "none";
}

} // namespace

// One pass over the table fills two strings, the names for the last compgen and the branches for
// "case $prev in", which are then set between three pieces of fixed script.
std::string BashCompletion() {
    std::string names;
    std::string cases;
    for (const OptionRow& row : RenderOptionTable()) {
        if (!names.empty()) {
            names += ' ';
        }
        names += row.Name;
        // A switch takes no value, so it gets no branch and the word after it is completed from
        // the option names.
        if (row.Argument.empty()) {
            continue;
        }
        std::string pattern(row.Name);
        // Turns the space-separated aliases into further alternatives: "--audio" with "--wav
        // --sound" gives "--audio|--wav|--sound". At the last alias find() gives npos, so substr
        // takes the rest and the emptied view ends the loop.
        for (std::string_view aliases = row.Aliases; !aliases.empty();) {
            const size_t space = aliases.find(' ');
            pattern += '|';
            pattern += aliases.substr(0, space);
            aliases =
                space == std::string_view::npos ? std::string_view{} : aliases.substr(space + 1);
        }
        // A value of no kind (a number) gets no suggestion rather than the options.
        cases +=
            "        " + pattern + ") _glowmote_render_values " + KindOf(row) + "; return ;;\n";
    }
    // A raw literal ends at the first closing parenthesis followed directly by a double quote, so
    // the shell code must not hold that pair.
    return R"(# bash completion for glowmote-render, made from its option table.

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
