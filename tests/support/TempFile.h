#pragma once

// TempFile: a file of the test's own in the temporary directory.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// A file of the test's own in the temporary directory, removed again at the end. The name holds a
// number drawn once per program, so that test programs running at once never share a file.
class TempFile {
  public:
    explicit TempFile(const std::string& contents) {
        static const unsigned program = std::random_device{}();
        static int counter = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("glowmote-render-test-" + std::to_string(program) + "-" +
                  std::to_string(++counter) + ".txt"))
                    .string();
        std::ofstream(path_, std::ios::binary) << contents;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};
