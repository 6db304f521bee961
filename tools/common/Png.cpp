// EncodePng: RGB pictures as PNG bytes, through stb.

#include "tools/common/Png.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

// Collects the PNG in memory: stb calls Append with encoded bytes, and the context pointer carries
// the vector they are added to.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgb) {
    std::vector<uint8_t> png;
    // Rows must be packed, width * 3 bytes apart.
    stbi_write_png_to_func(Append, &png, width, height, 3, rgb, width * 3);
    return png;
}
