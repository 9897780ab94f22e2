// Writes the fuzzer's seed corpus: small valid RLA files in every packet style the reader
// knows. Usage: tessary-make-fuzz-corpus FOLDER
#include "fixture_files.h"
#include "sample_scene.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace tessary;
using testing::ImageOfIds;
using testing::PatternImage;

namespace {

struct Seed {
    const char* name;
    RlaImage image;
    RlaEncoding encoding;
};

std::vector<std::uint8_t> EveryId() {
    std::vector<std::uint8_t> ids(256);
    for (int id = 0; id < 256; ++id) ids[id] = static_cast<std::uint8_t>(255 - id);
    return ids;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::vector<Seed> seeds = {
        {"mixed", PatternImage(24, 6, 3), {}},
        {"literals", PatternImage(24, 6, 3), {PacketStyle::Literals}},
        {"runs", ImageOfIds(8, std::vector<std::uint8_t>(32, 4)), {PacketStyle::Runs}},
        {"fresh-counts", PatternImage(12, 5, 4), {PacketStyle::Mixed, true}},
        {"fresh-count-runs", ImageOfIds(6, {1, 1, 2, 2, 2, 3, 0, 0, 0, 0, 9, 9}), {PacketStyle::Runs, true}},
        {"overshooting-runs", ImageOfIds(5, {1, 1, 1, 1, 1, 2, 2, 2, 3, 3}), {PacketStyle::Runs, false, true}},
        {"fresh-count-overshoot", ImageOfIds(3, {7, 7, 7, 8, 8, 8}), {PacketStyle::Mixed, true, true}},
        {"one-row", PatternImage(40, 1, 5), {}},
        {"one-column", PatternImage(1, 40, 5), {}},
        {"one-pixel", ImageOfIds(1, {200}), {}},
        {"two-ids", ImageOfIds(2, {0, 1, 1, 0}), {}},
        {"every-id", ImageOfIds(16, EveryId()), {}},
        {"long-packets", PatternImage(300, 2, 2), {PacketStyle::Literals}},
        {"long-runs", ImageOfIds(260, std::vector<std::uint8_t>(260, 3)), {PacketStyle::Runs, false, true}},
        {"sample-scene", MakeSampleScene(32, 20, 4), {}},
    };
    for (const Seed& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.name + ".rla";
        testing::WriteBytes(path, EncodeRla(seed.image, seed.encoding));
    }
    return 0;
}
