/*
 * Checks which writer and format ChooseDocument picks for a canvas, its layers and a request, and
 * which notes come with the choice. Each case fills the converter's state by hand and creates both
 * writers over that converter before asking. The chosen format must arrive in both writers,
 * whichever of them is picked. A separate test asks for a PSD on a canvas too wide for one and
 * expects an exception, not a switch to PSB.
 */
#include "document_choice.h"
#include "image_limits.h"
#include "layer_names.h"
#include "recording_link.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using testing::RecordingLink;

struct ChoiceCase {
    const char* name;
    std::int32_t width, height, layers;
    std::int32_t box;  // each object layer's box, a square of this side; 0 for the whole canvas
    DocumentRequest request;
    bool compact;
    DocumentFormat format;
    const char* note;  // the start of the last note; "" for none
};

class DocumentChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

// States of the size and layers only: what the choice reads, without a pixel in memory.
TEST_P(DocumentChoiceTest, FromTheComputedSizes) {
    const ChoiceCase& c = GetParam();
    RecordingLink link;
    Converter converter(link);
    ConversionState& s = converter.State;
    // The state keeps last indexes instead of counts: 3840 columns give a LastColumn of 3839.
    s.LastColumn = c.width - 1;
    s.LastRow = c.height - 1;
    s.LastIdIndex = c.layers - 1;
    s.Boxes = {};
    // ID list, names and boxes grow in step, with k as the ID. Layer 0 covers the canvas even when
    // the case gives the objects a small box.
    for (std::int32_t k = 0; k < c.layers; ++k) {
        s.ObjectIdList.push_back(static_cast<std::uint16_t>(k));
        s.LayerNames.push_back(k == 0 ? "Background" : ObjectLayerName(k));
        s.Boxes.Of(static_cast<std::uint16_t>(k)) = k == 0 || c.box == 0 ? ObjectBox{0, 0, c.height, c.width} : ObjectBox{0, 0, c.box, c.box};
    }
    PsdWriter standard(converter);
    CompactPsdWriter compact(converter);
    const DocumentChoice choice = ChooseDocument(s, standard, compact, c.request);
    EXPECT_EQ(choice.Compact, c.compact);
    EXPECT_EQ(choice.Format, c.format);
    EXPECT_EQ(standard.Format, c.format);
    EXPECT_EQ(compact.Format, c.format);
    const std::vector<std::string> notes = choice.Notes();
    // Only the last note is compared, and only by its start, while an empty text demands no notes
    // at all. GoogleTest evaluates the streamed message on failure only, so front() is reached
    // only when there is a note.
    if (*c.note == '\0')
        EXPECT_TRUE(notes.empty()) << notes.front();
    else
        EXPECT_TRUE(!notes.empty() && notes.back().starts_with(c.note)) << (notes.empty() ? "" : notes.back());
}

constexpr DocumentRequest kDefault{};
// Writer and format are asked for separately; nullopt leaves the format to the choice, so the same
// request yields a PSD at 3840 x 2160 and a PSB at 20 x 40000.
constexpr DocumentRequest kCompact{true, std::nullopt};
constexpr DocumentRequest kPsb{false, DocumentFormat::Psb};

INSTANTIATE_TEST_SUITE_P(
    Renders, DocumentChoiceTest,
    ::testing::Values(
        ChoiceCase{"FourKFewLayers", 3840, 2160, 10, 0, kDefault, false, DocumentFormat::Psd, ""},
        // 62 full-canvas layers fit in 2 GB, 63 do not: their small boxes fit a compact PSD.
        ChoiceCase{"FourKPastTheLineSmallObjects", 3840, 2160, 63, 400, kDefault, true, DocumentFormat::Psd,
                   "too large for layers that cover the whole canvas"},
        // Objects across the whole frame could take 2 GB even packed.
        ChoiceCase{"FourKPastTheLineWholeFrameObjects", 3840, 2160, 70, 0, kDefault, true, DocumentFormat::Psb,
                   "even the compact form could take"},
        ChoiceCase{"CompactAsked", 3840, 2160, 10, 400, kCompact, true, DocumentFormat::Psd, ""},
        ChoiceCase{"WiderThanAPsd", 30001, 20, 3, 10, kDefault, false, DocumentFormat::Psb, "the canvas is 30001 pixels across"},
        ChoiceCase{"TallerThanAPsdCompact", 20, 40000, 3, 10, kCompact, true, DocumentFormat::Psb, "the canvas is 40000 pixels"},
        ChoiceCase{"PsbAsked", 640, 480, 3, 10, kPsb, false, DocumentFormat::Psb, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentChoice, APsdAskedForACanvasItCannotHoldIsRefused) {
    RecordingLink link;
    Converter converter(link);
    // Column 30000 is the last of 30001, one more than a PSD holds.
    converter.State.LastColumn = 30000;
    converter.State.LastRow = 9;
    converter.State.LayerNames = {"Background"};
    PsdWriter standard(converter);
    CompactPsdWriter compact(converter);
    try {
        ChooseDocument(converter.State, standard, compact, {false, DocumentFormat::Psd});
        // Reached only if the call returns; a refusal goes straight to the handler, which compares
        // the whole message.
        ADD_FAILURE() << "chosen";
    } catch (const EInvalidImage& error) {
        EXPECT_STREQ(error.what(), "--format=psd: the canvas is 30001 pixels across, more than a PSD's 30000");
    }
}

}  // namespace
}  // namespace tessary
