#include "layer_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

struct StackCase {
    const char* name;
    std::vector<double> coverages;  // bottom layer first
    std::vector<double> alphas;     // worked out by hand
};

class StackTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackTest, TopLayerCarriesItsCoverageAndLowerOnesFillWhatIsLeft) {
    std::vector<StackedPart> parts;
    for (double c : GetParam().coverages) parts.push_back({c, -1});
    StackParts(parts);
    ASSERT_EQ(parts.size(), GetParam().alphas.size());
    for (std::size_t k = 0; k < parts.size(); ++k) EXPECT_NEAR(parts[k].Alpha, GetParam().alphas[k], 1e-12) << "layer " << k;
    // Stacked in Normal mode, each layer shows exactly its coverage wherever they add up to no more than 1.
    double sum = 0;
    for (double c : GetParam().coverages) sum += c;
    if (sum > 1) return;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        double share = parts[k].Alpha;
        for (std::size_t j = k + 1; j < parts.size(); ++j) share *= 1 - parts[j].Alpha;
        EXPECT_NEAR(share, parts[k].Coverage, 1e-12) << "layer " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, StackTest,
    ::testing::Values(StackCase{"Nothing", {}, {}}, StackCase{"OneLayer", {0.5}, {0.5}},
                      // "big" covers 0.75 and "small" above it 0.25: small keeps its coverage, big fills the rest.
                      StackCase{"SmallAboveBig", {0.75, 0.25}, {1.0, 0.25}},
                      StackCase{"BigAboveSmall", {0.25, 0.75}, {1.0, 0.75}},
                      StackCase{"ThreeLayers", {0.5, 0.25, 0.125}, {0.8, 0.25 / 0.875, 0.125}},
                      StackCase{"SoftEdgeOverNothing", {0.3, 0.2}, {0.375, 0.2}},
                      StackCase{"AboveCoversAll", {0.3, 1.0}, {0.0, 1.0}},
                      // Float noise past 1: clamped, and nothing is left for the layers below.
                      StackCase{"CoveragesPastOne", {0.2, 0.5, 0.6}, {0.0, 1.0, 0.6}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessary
