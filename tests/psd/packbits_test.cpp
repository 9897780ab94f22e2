#include "packbits.h"

#include <gtest/gtest.h>

#include <random>

namespace tessary {
namespace {

std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& values) {
    std::vector<std::uint8_t> out(PackBitsBound(values.size()) + 16, 0xEE);
    const std::size_t length = PackBits(values.data(), values.size(), out.data());
    EXPECT_LE(length, PackBitsBound(values.size()));
    out.resize(length);
    return out;
}

// PackBits as readers decode it.
std::vector<std::uint8_t> Unpack(const std::vector<std::uint8_t>& packed) {
    std::vector<std::uint8_t> values;
    for (std::size_t at = 0; at < packed.size();) {
        const auto header = static_cast<std::int8_t>(packed[at++]);
        if (header >= 0) {
            values.insert(values.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                          packed.begin() + static_cast<std::ptrdiff_t>(at + header + 1));
            at += header + 1;
        } else {
            EXPECT_NE(header, -128) << "no-op header";
            values.insert(values.end(), static_cast<std::size_t>(1 - header), packed[at++]);
        }
    }
    return values;
}

// The packing rule one byte at a time, as it reads: a run of three or more where one starts,
// else literals up to the next such run.
std::vector<std::uint8_t> PackByteByByte(const std::vector<std::uint8_t>& values) {
    const auto run = [&](std::size_t at) {
        std::size_t length = 1;
        while (at + length < values.size() && length < 128 && values[at + length] == values[at]) ++length;
        return length;
    };
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at < values.size();) {
        if (run(at) >= 3) {
            out.push_back(static_cast<std::uint8_t>(257 - run(at)));
            out.push_back(values[at]);
            at += run(at);
            continue;
        }
        const std::size_t start = at;
        while (at < values.size() && at - start < 128 && run(at) < 3) ++at;
        out.push_back(static_cast<std::uint8_t>(at - start - 1));
        out.insert(out.end(), values.begin() + static_cast<std::ptrdiff_t>(start), values.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return out;
}

TEST(PackBits, RunsWhereTheyPayLiteralsElsewhere) {
    const struct {
        std::vector<std::uint8_t> values, packed;
    } table[] = {
        {{7}, {0x00, 7}},
        {{7, 7}, {0x01, 7, 7}},
        {{7, 7, 7}, {0xFE, 7}},
        {{1, 2, 9, 9, 9, 9, 3}, {0x01, 1, 2, 0xFD, 9, 0x00, 3}},
        {std::vector<std::uint8_t>(128, 5), {0x81, 5}},
        {std::vector<std::uint8_t>(130, 5), {0x81, 5, 0x01, 5, 5}},
    };
    for (const auto& row : table) EXPECT_EQ(Pack(row.values), row.packed) << ::testing::PrintToString(row.values);
}

TEST(PackBits, EveryRowComesBackWhole) {
    std::mt19937 random(3);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::uint8_t> values(random() % 700 + 1);
        // Few distinct values make runs of every length, literal stretches and long packets.
        const unsigned spread = 1 + random() % 4;
        for (std::uint8_t& v : values) v = static_cast<std::uint8_t>(random() % spread * (random() % 3 ? 1 : 17));
        EXPECT_EQ(Unpack(Pack(values)), values);
    }
}

// Runs and literals are found several bytes at a time: every length and position of a run
// about the words' edges packs as the byte-by-byte rule does.
TEST(PackBits, PacksAsTheRuleReadByteByByte) {
    std::mt19937 random(8);
    for (std::size_t size = 1; size <= 300; ++size) {
        for (int trial = 0; trial < 20; ++trial) {
            // Runs of every length among few values, and long literal stretches among many.
            const unsigned spread = trial % 4 == 0 ? 256 : 4;
            std::vector<std::uint8_t> values(size);
            std::uint8_t value = 0;
            for (std::uint8_t& v : values) {
                if (random() % (1 + trial % 7) == 0) value = static_cast<std::uint8_t>(random() % spread);
                v = value;
            }
            ASSERT_EQ(Pack(values), PackByteByByte(values)) << ::testing::PrintToString(values);
        }
    }
    // A run just before, at and after where a literal packet must end.
    for (std::size_t literal = 110; literal < 150; ++literal) {
        std::vector<std::uint8_t> values(literal + 5, 200);
        for (std::size_t k = 0; k < literal; ++k) values[k] = static_cast<std::uint8_t>(k % 2);
        ASSERT_EQ(Pack(values), PackByteByByte(values)) << literal << " literal bytes";
    }
}

}  // namespace
}  // namespace tessary
