/*
 * Builds a sample scene, swaps its colours for noise when asked, and encodes the picture as the
 * bytes of an RLA file.
 */
#include "bench_inputs.h"

#include "sample_scene.h"

#include <random>

namespace tessary::bench {

std::vector<std::uint8_t> MakeRlaFile(std::int32_t width, std::int32_t height, int ids, Content content) {
    RlaImage image = MakeSampleScene(width, height, ids - 1);
    if (content == Content::MostlyLiterals) {
        // A fixed seed repeats the same noise on every run, so timings stay comparable.
        std::mt19937 random(7);
        for (SourcePixel& pixel : image.Pixels) {
            const std::uint32_t noise = random();
            pixel.Red = static_cast<std::uint8_t>(noise);
            pixel.Green = static_cast<std::uint8_t>(noise >> 8);
            pixel.Blue = static_cast<std::uint8_t>(noise >> 16);
            pixel.Extra = static_cast<std::uint8_t>(noise >> 24);
        }
    }
    return EncodeRla(image);
}

}  // namespace tessary::bench
