#include "srgb_profile.h"

#include "big_endian.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary {

namespace {

using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<Vector3, 3>;  // rows

Vector3 Multiply(const Matrix3& m, const Vector3& v) {
    Vector3 product{};
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k) product[row] += m[row][k] * v[k];
    return product;
}

Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 product{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int k = 0; k < 3; ++k) product[row][column] += a[row][k] * b[k][column];
    return product;
}

Matrix3 Inverse(const Matrix3& m) {
    // For a 3x3 matrix the cofactors, signs included, follow the cyclic order of rows and columns.
    const auto cofactor = [&m](int row, int column) {
        const int r1 = (row + 1) % 3, r2 = (row + 2) % 3, c1 = (column + 1) % 3, c2 = (column + 2) % 3;
        return m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
    };
    const double determinant = m[0][0] * cofactor(0, 0) + m[0][1] * cofactor(0, 1) + m[0][2] * cofactor(0, 2);
    Matrix3 inverse{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) inverse[row][column] = cofactor(column, row) / determinant;
    return inverse;
}

struct Chromaticity {
    double x, y;
};

// XYZ of luminance 1.
Vector3 Xyz(Chromaticity c) { return {c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y}; }

constexpr Chromaticity kSrgbRed{0.64, 0.33}, kSrgbGreen{0.30, 0.60}, kSrgbBlue{0.15, 0.06};
constexpr Chromaticity kD65{0.3127, 0.3290};
// The profile connection space's white, which ICC fixes at these values.
constexpr Vector3 kD50{0.9642, 1.0, 0.8249};
// Bradford's cone response, the chromatic adaptation that ICC v2 readers assume.
constexpr Matrix3 kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

// Linear sRGB to XYZ in the connection space: each column is one primary at full intensity,
// scaled so that the three add up to D65, then adapted from D65 to D50.
Matrix3 SrgbToConnectionSpace() {
    const std::array<Vector3, 3> primaries{Xyz(kSrgbRed), Xyz(kSrgbGreen), Xyz(kSrgbBlue)};
    Matrix3 unscaled{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) unscaled[row][column] = primaries[column][row];
    const Vector3 scale = Multiply(Inverse(unscaled), Xyz(kD65));
    Matrix3 toD65{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) toD65[row][column] = unscaled[row][column] * scale[column];

    const Vector3 sourceCone = Multiply(kBradford, Xyz(kD65)), targetCone = Multiply(kBradford, kD50);
    Matrix3 coneGain{};
    for (int cone = 0; cone < 3; ++cone) coneGain[cone][cone] = targetCone[cone] / sourceCone[cone];
    const Matrix3 adaptation = Multiply(Inverse(kBradford), Multiply(coneGain, kBradford));
    return Multiply(adaptation, toD65);
}

// Appends big-endian fields to a growing profile; the layouts below read like the ICC tables.
class ProfileWriter {
public:
    ProfileWriter& Text(std::string_view text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    ProfileWriter& U8(std::uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    ProfileWriter& U16(std::uint32_t value) {
        PutU16(Grow(2), value);
        return *this;
    }
    ProfileWriter& U32(std::uint32_t value) {
        PutU32(Grow(4), value);
        return *this;
    }
    // s15Fixed16Number: signed, 16 bits of fraction.
    ProfileWriter& Fixed(double value) {
        return U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value * 65536.0))));
    }
    ProfileWriter& Xyz(const Vector3& xyz) { return Fixed(xyz[0]).Fixed(xyz[1]).Fixed(xyz[2]); }
    ProfileWriter& Zeros(std::size_t count) {
        Grow(count);
        return *this;
    }
    ProfileWriter& Append(const std::vector<std::uint8_t>& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Every tag element starts on a 4-byte boundary.
    ProfileWriter& PadTo4() { return Zeros((4 - bytes_.size() % 4) % 4); }
    void PatchU32(std::size_t at, std::uint32_t value) { PutU32(bytes_.data() + at, value); }
    std::size_t Size() const { return bytes_.size(); }
    std::vector<std::uint8_t> Bytes() && { return std::move(bytes_); }

private:
    std::uint8_t* Grow(std::size_t count) {
        bytes_.resize(bytes_.size() + count);
        return bytes_.data() + bytes_.size() - count;
    }
    std::vector<std::uint8_t> bytes_;
};

// textDescriptionType: the ASCII name, then empty Unicode and ScriptCode names.
std::vector<std::uint8_t> DescriptionElement(std::string_view text) {
    ProfileWriter out;
    out.Text("desc").U32(0)
        .U32(static_cast<std::uint32_t>(text.size() + 1)).Text(text).U8(0)
        .U32(0).U32(0)                                // Unicode language and length
        .U16(0).U8(0).Zeros(67);                      // ScriptCode code, length and fixed field
    return std::move(out).Bytes();
}

// textType: ASCII up to the end of the element.
std::vector<std::uint8_t> TextElement(std::string_view text) {
    ProfileWriter out;
    out.Text("text").U32(0).Text(text).U8(0);
    return std::move(out).Bytes();
}

std::vector<std::uint8_t> XyzElement(const Vector3& xyz) {
    ProfileWriter out;
    out.Text("XYZ ").U32(0).Xyz(xyz);
    return std::move(out).Bytes();
}

// curveType with a table: ICC v2 has no parametric curves. Readers interpolate linearly, which at
// 1024 points strays under a thirtieth of a 16-bit level from the curve; more points gain nothing
// while each point is rounded to 16 bits.
constexpr std::uint32_t kCurvePoints = 1024;

std::vector<std::uint8_t> SrgbCurveElement() {
    ProfileWriter out;
    out.Text("curv").U32(0).U32(kCurvePoints);
    for (std::uint32_t point = 0; point < kCurvePoints; ++point) {
        const double code = point / double(kCurvePoints - 1);
        const double linear = code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
        out.U16(static_cast<std::uint32_t>(std::lround(linear * 65535.0)));
    }
    return std::move(out).Bytes();
}

// curveType of one entry: a pure gamma, u8Fixed8; 1.0 is linear light.
std::vector<std::uint8_t> LinearCurveElement() {
    ProfileWriter out;
    out.Text("curv").U32(0).U32(1).U16(0x0100);
    return std::move(out).Bytes();
}

std::vector<std::uint8_t> BuildProfile(std::string_view name, const std::vector<std::uint8_t>& curve) {
    const Matrix3 toConnectionSpace = SrgbToConnectionSpace();
    const auto primary = [&toConnectionSpace](int column) {
        return XyzElement({toConnectionSpace[0][column], toConnectionSpace[1][column], toConnectionSpace[2][column]});
    };
    const std::vector<std::uint8_t> description = DescriptionElement(name);
    const std::vector<std::uint8_t> copyright = TextElement("No copyright, use freely");
    const std::vector<std::uint8_t> white = XyzElement(kD50);
    const std::vector<std::uint8_t> red = primary(0), green = primary(1), blue = primary(2);

    struct Tag {
        std::string_view signature;
        const std::vector<std::uint8_t>& element;
    };
    // The three channels point at one curve element, which ICC allows.
    const std::array<Tag, 9> tags{{{"desc", description}, {"cprt", copyright}, {"wtpt", white},
                                   {"rXYZ", red}, {"gXYZ", green}, {"bXYZ", blue},
                                   {"rTRC", curve}, {"gTRC", curve}, {"bTRC", curve}}};

    ProfileWriter out;
    out.U32(0)                                        // profile size, set at the end
        .U32(0)                                       // preferred colour management module: any
        .U32(0x02100000)                              // version 2.1
        .Text("mntr").Text("RGB ").Text("XYZ ")       // display class, data and connection spaces
        .U16(2026).U16(1).U16(1).U16(0).U16(0).U16(0) // created: fixed, so every file is the same
        .Text("acsp")
        .U32(0).U32(0)                                // platform, flags
        .U32(0).U32(0)                                // device manufacturer, model
        .Zeros(8)                                     // device attributes
        .U32(0)                                       // rendering intent: perceptual
        .Xyz(kD50)                                    // connection space illuminant
        .U32(0)                                       // creator
        .Zeros(16 + 28);                              // profile ID (v4 only), reserved

    out.U32(static_cast<std::uint32_t>(tags.size()));
    const std::size_t tagTable = out.Size();
    for (const Tag& tag : tags) out.Text(tag.signature).U32(0).U32(static_cast<std::uint32_t>(tag.element.size()));

    std::array<std::uint32_t, tags.size()> offsets{};
    for (std::size_t index = 0; index < tags.size(); ++index) {
        const auto earlier = std::find_if(tags.begin(), tags.begin() + index,
                                          [&](const Tag& tag) { return &tag.element == &tags[index].element; });
        if (earlier != tags.begin() + index) {
            offsets[index] = offsets[earlier - tags.begin()];
            continue;
        }
        offsets[index] = static_cast<std::uint32_t>(out.Size());
        out.Append(tags[index].element).PadTo4();
    }
    for (std::size_t index = 0; index < tags.size(); ++index) out.PatchU32(tagTable + 12 * index + 4, offsets[index]);
    out.PatchU32(0, static_cast<std::uint32_t>(out.Size()));
    return std::move(out).Bytes();
}

}  // namespace

std::span<const std::uint8_t> SrgbProfile() {
    static const std::vector<std::uint8_t> profile = BuildProfile("sRGB (Tessary)", SrgbCurveElement());
    return profile;
}

std::span<const std::uint8_t> LinearSrgbProfile() {
    static const std::vector<std::uint8_t> profile = BuildProfile("Linear sRGB (Tessary)", LinearCurveElement());
    return profile;
}

}  // namespace tessary
