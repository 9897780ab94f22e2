/*
 * Reads back, byte by byte, the blocks and records from which a PSD's opening and layer list are
 * built. Small big-endian readers take fields at fixed offsets, so a field that moves fails a
 * test. The patch test fills the blocks for one document and walks the opening, each length found
 * leading to the next field. Other tests cover row and channel sizes, group records, the blocks
 * before patching, and layer names, which named records carry both in Windows-1252 and in UTF-16.
 */
#include "psd_blocks.h"
#include "srgb_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tessary {
namespace {

// Highest byte first. The pointer carries no size, so the caller has to know that 4 bytes are
// there.
std::uint32_t U32At(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}
std::uint32_t U16At(const std::uint8_t* at) { return (std::uint32_t{at[0]} << 8) | at[1]; }
// Takes an explicit length, so zero bytes stay part of the text. Expected values that contain
// zeros are built with a length for the same reason.
std::string TextAt(const std::uint8_t* at, std::size_t length) { return std::string(reinterpret_cast<const char*>(at), length); }

struct SizeCase {
    std::int32_t width, height;
    std::uint32_t rowLength;
    std::uint64_t channelLength;
};

class SizesTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizesTest, RowAndChannelLengths) {
    // In these cases a row grows by one byte per started 64 pixels: 64 gives 65, 100 gives 102 and
    // 2017 gives 2049.
    EXPECT_EQ(EncodedRowLength(GetParam().width), GetParam().rowLength);
    // A channel is 2 bytes of compression, a 2-byte length per row, and the rows: 100 x 2 gives 2
    // + 4 + 2 * 102 = 210.
    EXPECT_EQ(ChannelDataLength(GetParam().width, GetParam().height), GetParam().channelLength);
}

INSTANTIATE_TEST_SUITE_P(Widths, SizesTest,
                         ::testing::Values(SizeCase{1, 1, 2, 6}, SizeCase{64, 1, 65, 69}, SizeCase{100, 2, 102, 210},
                                           SizeCase{128, 1, 130, 134}, SizeCase{2017, 1, 2049, 2053},
                                           SizeCase{30000, 30000, 30469, 2ULL + 60000 + 30469ULL * 30000}),
                         [](const auto& info) {
                             // Letters and digits only, as GoogleTest expects of parameter names.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// For 100 x 2 with one layer: a count of 2, a record of 118 and four channels of 210 make 960,
// already a multiple of 4, and 8 more give 968. With 256 layers of 1 x 1, 2 + 256 * (118 + 24) =
// 36354 is filled to 36356, which gives 36364.
struct PatchCase {
    std::int32_t width, height, layers;
    bool depth;
    std::uint64_t section;  // the layer-and-mask section's length of full-canvas layers, the layer
                            // info filled to a multiple of 4 bytes
};

class PatchTest : public ::testing::TestWithParam<PatchCase> {};

// The file's opening read back field by field: the header, every image resource in order, the
// layer section's lengths and count.
TEST_P(PatchTest, OpeningReadsBackAsTheDocument) {
    const PatchCase& c = GetParam();
    PsdBlocks blocks;
    // The section holds the layer info's length field, the layer info, and the global layer mask
    // info's length.
    const std::uint64_t layerInfo = c.section - 8;
    // The last field is the target layer, here the topmost index; resource 0x0400 must show it
    // again below.
    blocks.PatchBlocks({c.width, c.height, c.layers, 1, c.depth, false, c.layers - 1}, layerInfo);
    const std::vector<std::uint8_t> opening = blocks.OpeningBytes();
    const std::uint8_t* b = opening.data();
    EXPECT_EQ(U16At(b + 12), c.depth ? 5U : 4U);
    EXPECT_EQ(U32At(b + 14), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(U32At(b + 18), static_cast<std::uint32_t>(c.width));

    std::vector<std::uint32_t> ids;
    // The resources start right after their own 4-byte length at byte 30.
    std::size_t at = 34;
    const std::size_t end = at + U32At(b + 30);
    while (at < end) {
        // Stops at the first wrong signature, since the length read from there would send the walk
        // to arbitrary bytes.
        ASSERT_EQ(TextAt(b + at, 4), "8BIM") << at;
        const std::uint32_t id = U16At(b + at + 4);
        const std::uint32_t length = U32At(b + at + 8);
        const std::uint8_t* data = b + at + 12;
        ids.push_back(id);
        if (id == 0x0400) {
            ASSERT_EQ(length, 2U);
            EXPECT_EQ(U16At(data), static_cast<std::uint32_t>(c.layers - 1)) << "the target layer";
        } else if (id == 0x0402) {
            EXPECT_EQ(length, 2U * c.layers);
        } else if (id == 0x03EE) {
            // The first name is the transparency's; GIMP gives the next to the depth channel.
            EXPECT_EQ(TextAt(data, length), c.depth ? "\005alpha\005Depth" : "\005alpha");
        } else if (id == 0x0415) {
            // Each name is a 4-byte character count and five 2-byte characters, 14 bytes, so the
            // two names take 28.
            EXPECT_EQ(TextAt(data, length), std::string("\0\0\0\005\0a\0l\0p\0h\0a\0\0\0\005\0D\0e\0p\0t\0h", 28));
        } else if (id == 0x041D) {
            // Identifier 0 is the transparency's, the fourth channel; psd-tools takes the last without it.
            EXPECT_EQ(TextAt(data, length), std::string("\0\0\0\0\0\0\0\001", 8));
        } else if (id == 0x040F) {
            EXPECT_EQ(length, SrgbProfile().size());
            EXPECT_TRUE(std::equal(data, data + length, SrgbProfile().begin()));
        }
        // A resource is a 12-byte head and its data, filled to an even length: data of 7 bytes
        // would move the walk on by 12 + 8 = 20. The length field itself leaves the filler out.
        at += 12 + (length + 1) / 2 * 2;
    }
    // The walk must land exactly on the end, because the layer section's fields are read relative
    // to it.
    ASSERT_EQ(at, end);
    const std::vector<std::uint32_t> withDepth{0x0404, 0x03ED, 0x0400, 0x0402, 0x03EE, 0x0415, 0x041D, 0x040F};
    const std::vector<std::uint32_t> without{0x0404, 0x03ED, 0x0400, 0x0402, 0x03EE, 0x040F};
    // Compares order as well as presence. Depth adds 0x0415 and 0x041D, both before the profile.
    EXPECT_EQ(ids, c.depth ? withDepth : without);

    // After the resources come the section's length and the layer info's length, 4 bytes each, and
    // the 2-byte count.
    ASSERT_EQ(opening.size(), end + 10);
    EXPECT_EQ(U32At(b + end), c.section);
    EXPECT_EQ(U32At(b + end + 4), layerInfo);
    // Negative: the merged image's fourth channel is its transparency.
    EXPECT_EQ(static_cast<std::int16_t>(U16At(b + end + 8)), -c.layers);
    const auto u = static_cast<std::uint32_t>(ChannelDataLength(c.width, c.height));
    const std::uint8_t* first = blocks.PsdFirstLayerBlock.data();
    // The first layer's record begins 28 bytes into its block, while the object block is a record
    // from its first byte. The cast gives both list entries the same pointer type, without which
    // the loop's list would not compile.
    for (const std::uint8_t* record : {first + 28, static_cast<const std::uint8_t*>(blocks.PsdObjectLayerBlock.data())}) {
        EXPECT_EQ(U32At(record + 8), static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(U32At(record + 12), static_cast<std::uint32_t>(c.width));
        // The lengths lie 6 bytes apart because a 2-byte channel ID stands before each of them.
        for (const std::size_t field : {20, 26, 32, 38}) EXPECT_EQ(U32At(record + field), u);
    }
}

INSTANTIATE_TEST_SUITE_P(Images, PatchTest,
                         ::testing::Values(PatchCase{100, 2, 1, false, 968}, PatchCase{64, 1, 3, true, 1192},
                                           PatchCase{1, 1, 256, false, 36364}, PatchCase{1, 1, 8000, true, 1136012}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "With" +
                                    std::to_string(info.param.layers) + "Layers" + (info.param.depth ? "AndDepth" : "");
                         });

// A group is a hidden divider below its layers and a pass-through folder above them, each
// without pixels, told apart by their section divider blocks.
TEST(PsdBlocks, GroupRecords) {
    struct Case {
        GroupRecordKind kind;
        std::string name, blend, section;
        bool hidden;
    };
    // The digits are octal: the folder's \014 is 12 bytes, 4 for type 1 and 8 for "8BIMpass",
    // while the divider's 4 bytes hold type 3 alone.
    const Case table[] = {
        {GroupRecordKind::Divider, "</Layer group>", "norm", std::string("8BIMlsct\0\0\0\004\0\0\0\003", 16), true},
        {GroupRecordKind::Folder, "Material 7", "pass", std::string("8BIMlsct\0\0\0\014\0\0\0\0018BIMpass", 24), false},
    };
    for (const Case& c : table) {
        // Both kinds are given the same group name, but the divider must keep its fixed one.
        const std::vector<std::uint8_t> record = GroupRecord(c.kind, "Material 7");
        const std::uint8_t* r = record.data();
        for (const std::size_t bound : {0, 4, 8, 12}) EXPECT_EQ(U32At(r + bound), 0U) << c.name;
        for (const std::size_t field : {20, 26, 32, 38}) EXPECT_EQ(U32At(r + field), kEmptyChannelLength) << c.name;
        EXPECT_EQ(TextAt(r + 46, 4), c.blend);
        EXPECT_EQ((r[52] & 0x02) != 0, c.hidden) << c.name;
        // The extra data's length at byte 54 counts what follows its own 4 bytes, so it must lead
        // exactly to the end of the record.
        EXPECT_EQ(54 + 4 + U32At(r + 54), record.size()) << c.name;
        EXPECT_EQ(TextAt(r + 106, 1 + c.name.size()), std::string(1, static_cast<char>(c.name.size())) + c.name);
        // Compared from the end, since the block's start shifts with the length of the name.
        EXPECT_EQ(TextAt(r + record.size() - c.section.size(), c.section.size()), c.section) << c.name;
    }
}

TEST(PsdBlocks, FixedContentOfTheBlocks) {
    const PsdBlocks blocks;
    const std::uint8_t* header = blocks.PsdHeaderBlock.data();
    EXPECT_EQ(TextAt(header, 4), "8BPS");
    EXPECT_EQ(U16At(header + 12), 4U);   // merged channels
    EXPECT_EQ(U16At(header + 24), 3U);   // RGB
    EXPECT_EQ(TextAt(header + 58, 8), "19990909");
    // The resource's head starts at byte 108 and takes 12 bytes, so the header block ends at 120,
    // where the group IDs follow.
    EXPECT_EQ(U16At(header + 112), 0x0402U);
    const std::uint8_t* first = blocks.PsdFirstLayerBlock.data();
    EXPECT_EQ(TextAt(first + 12, 6), "\005alpha");
    EXPECT_EQ(TextAt(first + 28 + 42, 8), "8BIMnorm");
    EXPECT_EQ(TextAt(first + 28 + 106, 12), std::string("\012Background\0", 12));
    EXPECT_EQ(TextAt(blocks.PsdObjectLayerBlock.data() + 106, 12), std::string("\012Object0000\0", 12));
    // Ten ranges of 4 bytes run from 66 to 106, where the name begins.
    for (int range = 0; range < 10; ++range) EXPECT_EQ(U32At(first + 28 + 66 + 4 * range), 0x0000FFFFU);
}

// The record keeps its size: a fifth digit takes the name's padding byte.
TEST(PsdBlocks, ObjectLayerNamesCarryAtLeastFourDigits) {
    PsdBlocks blocks;
    // The name field is 12 bytes: the octal length \012 is 10 characters and one zero, and \013 is
    // 11 characters without one. All rows change the same blocks, so their order matters.
    const std::pair<int, std::string> table[] = {
        {9, std::string("\012Object0009\0", 12)},   {255, std::string("\012Object0255\0", 12)},
        {1000, std::string("\012Object1000\0", 12)}, {65535, std::string("\013Object65535", 12)},
        {265, std::string("\012Object0265\0", 12)},  // after a five-digit name, the padding is back
    };
    for (const auto& [id, name] : table) {
        blocks.SetLayerNameDigits(id);
        EXPECT_EQ(TextAt(blocks.PsdObjectLayerBlock.data() + 106, 12), name) << id;
    }
}

struct LegacyNameCase {
    const char* label;
    std::string name;         // UTF-8
    std::string pascal;       // the record's own name, without its length byte
    std::u16string unicode;   // the Unicode block's characters
};

// Readers that know only the record's own name (ImageMagick, OpenImageIO) show it in
// Windows-1252: one byte per character where the code page has it, one `_` where not.
TEST(PsdBlocks, NamedRecordsSpellTheirOwnNameInWindows1252) {
    // 300 characters of two UTF-8 bytes each: the record's own name must stop at 255, the most its
    // length byte can say, while the Unicode block keeps all 300.
    const std::string longAccented = [] {
        std::string name;
        for (int i = 0; i < 300; ++i) name += "\xC3\xA9";  // é
        return name;
    }();
    // A byte that is not valid UTF-8 becomes the code point of the same value in the Unicode block
    // but `_` in the record's own name, even where the code page has that character: a stray 0xFF
    // gives `_`, a properly encoded U+00FF gives 0xFF. Some literals are split so that a hex
    // escape does not swallow the letter or digit after it.
    const LegacyNameCase table[] = {
        {"Box001, ASCII", "Box001", "Box001", u"Box001"},
        {"Bo\xC3\xAEte001", "Bo\xC3\xAEte001", "Bo\xEEte001", u"Bo\u00EEte001"},
        {"\xC5\x92uvre \xE2\x82\xAC" "5", "\xC5\x92uvre \xE2\x82\xAC" "5", "\x8Cuvre \x80" "5", u"\u0152uvre \u20AC5"},
        {"\xE7\x90\x83\xE4\xBD\x93, one _ per character", "\xE7\x90\x83\xE4\xBD\x93", "__", u"\u7403\u4F53"},
        {"Ab\xF0\x9F\x98\x80, outside the BMP", "Ab\xF0\x9F\x98\x80", "Ab_", u"Ab\U0001F600"},
        {"every letter and sign of 0x80 to 0x9F",
         "\xE2\x82\xAC\xE2\x80\x9A\xC6\x92\xE2\x80\x9E\xE2\x80\xA6\xE2\x80\xA0\xE2\x80\xA1\xCB\x86\xE2\x80\xB0\xC5\xA0"
         "\xE2\x80\xB9\xC5\x92\xC5\xBD\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA2\xE2\x80\x93\xE2\x80\x94"
         "\xCB\x9C\xE2\x84\xA2\xC5\xA1\xE2\x80\xBA\xC5\x93\xC5\xBE\xC5\xB8",
         "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F",
         u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D\u2018\u2019\u201C\u201D\u2022"
         u"\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178"},
        {"C1 controls, the unassigned bytes' code points among them", "\xC2\x80\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
         "______", u"\u0080\u0081\u008D\u008F\u0090\u009D"},
        {"the edges of Latin-1", "\xC2\xA0\xC3\xBF\xC4\x80", "\xA0\xFF_", u"\u00A0\u00FF\u0100"},
        {"a byte of no UTF-8", "A\xFF" "B", "A_B", u"A\u00FF" u"B"},
        {"a sequence cut short", "A\xC3", "A_", u"A\u00C3"},
        {"an encoded surrogate, three stray bytes", "\xED\xA0\x80", "___", u"\u00ED\u00A0\u0080"},
        {"300 accented letters, 255 bytes", longAccented, std::string(255, '\xE9'), std::u16string(300, u'\u00E9')},
        {"a character past byte 255 is dropped whole", std::string(254, 'a') + "\xE2\x82\xAC\xF0\x9F\x98\x80",
         std::string(254, 'a') + "\x80", std::u16string(254, u'a') + u"\u20AC\U0001F600"},
    };
    for (const LegacyNameCase& c : table) {
        SCOPED_TRACE(c.label);
        const std::vector<std::uint8_t> record = NamedLayerRecord(c.name);
        const std::uint8_t* at = record.data() + psd::kRecordNameLength;
        ASSERT_EQ(at[0], c.pascal.size());
        EXPECT_EQ(TextAt(at + 1, at[0]), c.pascal);
        // Length byte and name together are filled to a multiple of 4: "Box001" takes 7 bytes and
        // one zero, and a name of 255 fills 256 exactly.
        const std::size_t nameBytes = (1 + c.pascal.size() + 3) / 4 * 4;
        EXPECT_EQ(TextAt(at + 1 + at[0], nameBytes - 1 - at[0]), std::string(nameBytes - 1 - at[0], '\0'));
        at += nameBytes;
        // The Unicode block has 16 bytes before its characters: signature, key, length and
        // character count. An odd count gets no filler, so three characters end the record after
        // 16 + 6 bytes.
        ASSERT_EQ(record.size(), psd::kRecordNameLength + nameBytes + 16 + 2 * c.unicode.size());
        EXPECT_EQ(U32At(record.data() + 54), record.size() - 58);  // extra data length
        EXPECT_EQ(TextAt(at, 8), "8BIMluni");
        EXPECT_EQ(U32At(at + 8), 4 + 2 * c.unicode.size());
        // Counts UTF-16 units, so a character outside the BMP counts as two: "Ab" and an emoji
        // make 4.
        ASSERT_EQ(U32At(at + 12), c.unicode.size());
        std::u16string unicode;
        for (std::size_t i = 0; i < c.unicode.size(); ++i) unicode += static_cast<char16_t>(U16At(at + 16 + 2 * i));
        EXPECT_EQ(unicode, c.unicode);
    }
}

}  // namespace
}  // namespace tessary
