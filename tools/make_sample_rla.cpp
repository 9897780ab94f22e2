// Writes a render-like sample RLA file: tessary-make-sample OUT.rla [WIDTH HEIGHT OBJECTS]
#include "sample_scene.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // "--help" is a request, not the name of the file to write.
    if ((argc != 2 && argc != 5) || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s OUT.rla [WIDTH HEIGHT OBJECTS]\n", argv[0]);
        return 2;
    }
    const int width = argc == 5 ? std::atoi(argv[2]) : 320;
    const int height = argc == 5 ? std::atoi(argv[3]) : 200;
    const int objects = argc == 5 ? std::atoi(argv[4]) : 6;
    if (width < 1 || height < 1 || objects < 0 || objects > 255) {
        std::fprintf(stderr, "%s: size must be positive and objects 0 to 255\n", argv[0]);
        return 2;
    }
    const auto bytes = tessary::EncodeRla(tessary::MakeSampleScene(width, height, objects));
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
