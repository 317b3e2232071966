// The one home of the PNG decoder and encoder implementations.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG  // sprite sheets are PNG; nothing else is decoded
#define STB_IMAGE_WRITE_IMPLEMENTATION
// The encoder deflates through zlib, many times faster than its own compressor.
#include "render/png.h"
#define STBIW_ZLIB_COMPRESS deflateForPng
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
