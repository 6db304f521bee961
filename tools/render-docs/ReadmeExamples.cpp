// The README's shell blocks, read for their glowmote-render commands and the steps among them.

#include "tools/render-docs/ReadmeExamples.h"

#include <sstream>

std::vector<ExampleBlock> ReadmeExamples(const std::string& readme) {
    std::vector<ExampleBlock> examples;
    std::istringstream lines(readme);
    std::string line;
    bool inShell = false;
    ExampleBlock block;
    // The text just before a block says what a block without comments of its own does.
    std::string paragraph, lastParagraph;
    // A block is an example of the command when it runs it; its other steps (the cp that makes
    // the file it reads) stay with it, in their order.
    const auto finish = [&] {
        for (const std::string& command : block.Commands) {
            if (command.rfind("glowmote-render ", 0) == 0) {
                examples.push_back(block);
                break;
            }
        }
        block = {};
    };
    while (std::getline(lines, line)) {
        if (line.rfind("```", 0) == 0) {
            finish();
            inShell = !inShell && line == "```sh";
            if (!paragraph.empty()) {
                lastParagraph = paragraph;
            }
            paragraph.clear();
            continue;
        }
        if (!inShell) {
            if (line.empty()) {
                lastParagraph = paragraph.empty() ? lastParagraph : paragraph;
                paragraph.clear();
                continue;
            }
            for (const char c : line) {
                if (c != '`') {
                    paragraph += c;
                }
            }
            paragraph += ' ';
            continue;
        }
        if (line.rfind("# ", 0) == 0) {
            if (!block.Commands.empty()) {
                finish();
            }
            if (!block.Prose.empty()) {
                block.Prose += ' ';
            }
            block.Prose += line.substr(2);
        } else if (!line.empty() && line[0] != ' ' && line[0] != '#') {
            if (block.Commands.empty() && block.Prose.empty()) {
                block.Prose = lastParagraph.substr(0, lastParagraph.find_last_not_of(' ') + 1);
            }
            block.Commands.push_back(line);
        }
    }
    finish();
    return examples;
}
