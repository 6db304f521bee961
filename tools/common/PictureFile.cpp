// ReadPictureFile: PNG and JPEG through stb's decoder.

#include "tools/common/PictureFile.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Turns PNG or JPEG bytes into an 8-bit RGB picture, with this deleter releasing the decoder's
// buffer on every way out. ReadPictureFile loads the file and hands its bytes to ReadPictureBytes,
// which checks the byte count, then the size in the header, and only then decodes. The caller's
// picture is replaced only after decoding succeeds.
struct PixelsFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

} // namespace

bool ReadPictureFile(const std::string& path, RgbImage& picture, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read picture " + path + ": " + std::strerror(errno);
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "cannot read picture " + path + ": read failed";
        return false;
    }
    return ReadPictureBytes(bytes, path, picture, error);
}

bool ReadPictureBytes(const std::vector<uint8_t>& bytes, const std::string& path, RgbImage& picture,
                      std::string& error) {
    // stb takes the length as an int; this limit keeps the cast below lossless.
    if (bytes.size() > size_t{1} << 30) {
        error = "cannot read picture " + path + ": too large";
        return false;
    }
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // Its size first, so that a header that claims a huge picture is refused before decoding.
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        error = "cannot read picture " + path + ": not a PNG or JPEG file";
        return false;
    }
    if (width > MaxPictureSide || height > MaxPictureSide) {
        error = "cannot read picture " + path + ": " + std::to_string(width) + " by " +
                std::to_string(height) + " pixels is larger than " +
                std::to_string(MaxPictureSide) + " a side";
        return false;
    }
    // The final 3 asks for RGB whatever the file holds, while `channels` receives the file's own
    // count. At the largest size allowed, 16384 * 16384 * 3 = 805306368 bytes still fit an int.
    std::unique_ptr<stbi_uc, PixelsFree> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 3));
    if (!pixels || width <= 0 || height <= 0) {
        error = "cannot read picture " + path + ": " +
                (stbi_failure_reason() != nullptr ? stbi_failure_reason() : "damaged");
        return false;
    }
    picture = RgbImage(width, height);
    // The copy's length comes from the destination, so RgbImage must hold exactly width * height *
    // 3 bytes, as the decoder's buffer does.
    std::memcpy(picture.Pixels.data(), pixels.get(), picture.Pixels.size());
    return true;
}
