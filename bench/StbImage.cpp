// stb_image's implementation, for the load benchmark only, built with the
// same optimisation as the readers it is measured against.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>
