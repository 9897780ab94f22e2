#include "cryptomatte_builder.h"

#include "image_limits.h"
#include "layer_names.h"
#include "layer_order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace tessary {

namespace {
// The layer IDs of a PSD: Remainder, then at most this many Cryptomatte IDs.
constexpr std::size_t kMostIds = kNoLayer - 1;

// Below half a 16-bit level: nothing a layer could show.
constexpr double kNothing = 0.5 / 65535.0;

std::uint16_t Sixteen(double value) { return static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 1.0) * 65535.0)); }
}  // namespace

void FitCoverages(std::vector<LayerCoverage>& pixel, double alpha) {
    double sum = 0;
    for (const LayerCoverage& layer : pixel) sum += layer.Value;
    const double scale = sum > alpha ? alpha / sum : 1.0;
    std::size_t kept = 0;
    for (const LayerCoverage& layer : pixel)
        if (layer.Value * scale >= kNothing) pixel[kept++] = {layer.Layer, layer.Value * scale};
    pixel.resize(kept);
    const double remainder = alpha - sum * scale;
    if (remainder >= kNothing) pixel.insert(pixel.begin(), {kRemainderLayer, remainder});
}

std::array<std::uint16_t, 3> IdColour(std::uint32_t id) {
    return {static_cast<std::uint16_t>(((id >> 16) & 0xFF) * 257), static_cast<std::uint16_t>(((id >> 8) & 0xFF) * 257),
            static_cast<std::uint16_t>((id & 0xFF) * 257)};
}

std::uint16_t EncodeColour(float value, bool linear) {
    const double v = std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), 0.0, 1.0);
    if (linear) return Sixteen(v);
    return Sixteen(v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
}

namespace {
void Put(GrowingArray<std::uint8_t>& high, GrowingArray<std::uint8_t>& low, std::size_t at, std::uint16_t value) {
    high[at] = static_cast<std::uint8_t>(value >> 8);
    low[at] = static_cast<std::uint8_t>(value);
}
}  // namespace

void CryptomatteBuilder::PutPixel(std::size_t index, const std::array<std::uint16_t, 3>& straight, std::uint16_t alpha) {
    ConversionState& s = state_;
    const std::size_t n = s.PixelCount();
    straight_[index] = straight;
    for (int k = 0; k < 3; ++k)
        Put(s.Picture, s.LowBytes, k * n + index, static_cast<std::uint16_t>((std::uint32_t{straight[k]} * alpha + 32767U) / 65535U));
    Put(s.Picture, s.LowBytes, kMatteSlot * n + index, alpha);
}

std::array<std::uint16_t, 3> CryptomatteBuilder::Straight(std::size_t index) const { return straight_[index]; }

// The picture keeps the straight colour only where it differs from its own: under soft alpha.
void CryptomatteBuilder::KeepStraightColour() {
    ConversionState& s = state_;
    s.StraightKept = true;
    s.Straight.Begin(s.Height());
    std::size_t index = 0;
    for (std::int32_t y = 0; y < s.Height(); ++y) {
        for (std::int32_t x = 0; x < s.Width(); ++x, ++index) {
            const std::array<std::uint16_t, 3>& straight = straight_[index];
            if (straight[0] != s.Value16(kRedSlot, index) || straight[1] != s.Value16(kGreenSlot, index) ||
                straight[2] != s.Value16(kBlueSlot, index))
                s.Straight.Add(y, {x, straight});
        }
    }
    s.Straight.End();
    straight_ = {};
}

void CryptomatteBuilder::Begin(const FrameGeometry& frame, bool hasBeauty) {
    ConversionState& s = state_;
    s.Frame = frame;
    s.LastColumn = frame.Canvas.Width() - 1;
    s.LastRow = frame.Canvas.Height() - 1;
    const std::size_t n = s.PixelCount();
    s.Picture.EnsureCapacity(kPictureSlots * n);
    std::memset(s.Picture.Data(), 0, kPictureSlots * n);
    // The shares take the colour in 16 bits whatever the output's depth.
    s.LowBytesKept = true;
    s.LowBytes.EnsureCapacity(kPictureSlots * n);
    std::memset(s.LowBytes.Data(), 0, kPictureSlots * n);
    // The beauty's colour is straight as it is read: kept beside the picture until it is stacked.
    straight_.assign(n, {});
    s.LinearColour = linear_;
    s.Ids.Begin(s.Width(), s.Height(), kNoLayer);
    hasBeauty_ = hasBeauty;
    beautySeen_ = false;
    pairs_.clear();
    pairsEnd_.clear();
    pairsEnd_.reserve(frame.Held().Area());
    depth_.clear();
    totals_.clear();
}

void CryptomatteBuilder::AddRow(std::int32_t canvasRow, const CryptomatteRow& row) {
    const PixelRect held = state_.Frame.Held();
    const std::size_t start = state_.RowOffset(canvasRow) + static_cast<std::size_t>(held.Left);
    for (std::int32_t x = 0; x < held.Width(); ++x) {
        if (hasBeauty_) {
            const float alpha = row.Alpha ? row.Alpha[x] : 1.0F;
            const float colour[3] = {row.Red[x], row.Green[x], row.Blue[x]};
            beautySeen_ |= alpha != 0 || colour[0] != 0 || colour[1] != 0 || colour[2] != 0;
            // Straight colour: divided by the alpha where there is one to divide by.
            std::array<std::uint16_t, 3> straight{};
            for (int k = 0; k < 3; ++k) straight[k] = EncodeColour(alpha > 0 ? colour[k] / alpha : colour[k], linear_);
            PutPixel(start + x, straight, EncodeColour(alpha, true));
        }
        for (std::size_t rank = 0; rank < row.Ids.size(); ++rank) {
            std::uint32_t id;
            std::memcpy(&id, &row.Ids[rank][x], sizeof id);
            // No sample covers more than the whole pixel; an infinite one is as much as that.
            const float coverage = std::min(row.Coverages[rank][x], 1.0F);
            // ID 0 is no object: its coverage is background.
            if (id == 0 || !(coverage > 0)) continue;
            pairs_.push_back({id, coverage});
            totals_[id] += coverage;
        }
        pairsEnd_.push_back(pairs_.size());
        // A distance, where 3ds Max's Z is negative in front of the camera: one order for both.
        if (row.Depth) depth_.push_back(-row.Depth[x]);
    }
}

// The largest total coverage lowest, so that the biggest object is the base the others stand on.
void CryptomatteBuilder::OrderByCoverage(const CryptomatteManifest& manifest) {
    std::vector<CryptomatteId>& ids = summary_.Ids;
    ids.clear();
    for (const auto& [id, total] : totals_) {
        const auto named = manifest.find(id);
        ids.push_back({named != manifest.end() ? named->second : HexId(id), id, total});
    }
    std::sort(ids.begin(), ids.end(), [](const CryptomatteId& a, const CryptomatteId& b) {
        return a.Coverage != b.Coverage ? a.Coverage > b.Coverage : a.Id < b.Id;
    });
    layerOf_.clear();
    if (ids.size() > kMostIds) return;
    for (std::size_t k = 0; k < ids.size(); ++k) layerOf_[ids[k].Id] = static_cast<std::uint16_t>(k + 1);
}

void CryptomatteBuilder::StackPixel(std::size_t heldIndex, std::size_t canvasIndex, bool beauty) {
    const std::vector<CryptomatteId>& ids = summary_.Ids;
    pixel_.clear();
    double sum = 0;
    std::array<double, 3> idMix{};  // without a beauty: the IDs' colours weighted by coverage
    for (std::size_t k = heldIndex == 0 ? 0 : pairsEnd_[heldIndex - 1]; k < pairsEnd_[heldIndex]; ++k) {
        const Pair& pair = pairs_[k];
        pixel_.push_back({layerOf_[pair.Id], pair.Coverage});
        sum += pair.Coverage;
        const std::array<std::uint16_t, 3> colour = IdColour(pair.Id);
        for (int c = 0; c < 3; ++c) idMix[c] += pair.Coverage * colour[c];
    }
    std::sort(pixel_.begin(), pixel_.end(), [](const LayerCoverage& a, const LayerCoverage& b) { return a.Layer < b.Layer; });
    // One ID in two ranks counts once, with both coverages.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < pixel_.size(); ++k) {
        if (kept > 0 && pixel_[kept - 1].Layer == pixel_[k].Layer)
            pixel_[kept - 1].Value += pixel_[k].Value;
        else
            pixel_[kept++] = pixel_[k];
    }
    pixel_.resize(kept);
    const double alpha = beauty ? state_.Value16(kMatteSlot, canvasIndex) / 65535.0 : std::min(1.0, sum);
    if (!beauty) {
        std::array<std::uint16_t, 3> mix{};
        for (int c = 0; c < 3; ++c) mix[c] = static_cast<std::uint16_t>(sum > 0 ? std::lround(idMix[c] / sum) : 0);
        PutPixel(canvasIndex, mix, Sixteen(alpha));
    }
    FitCoverages(pixel_, alpha);
    if (pixel_.size() == 1) {
        idRow_[canvasIndex % idRow_.size()] = pixel_[0].Layer;
        return;
    }
    for (const LayerCoverage& layer : pixel_) {
        LayerShare share{static_cast<std::uint32_t>(canvasIndex), layer.Layer, Sixteen(layer.Value)};  // its coverage
        if (beauty || layer.Layer == kRemainderLayer)
            share.Colour = Straight(canvasIndex);
        else
            share.Colour = IdColour(ids[layer.Layer - 1].Id);
        state_.Shares.Add(share);
    }
}

void CryptomatteBuilder::TakeCensus() {
    ConversionState& s = state_;
    s.Boxes = FindObjectBoxes(s.Ids, s.Frame.Held());
    const std::size_t width = static_cast<std::size_t>(s.Width());
    s.Shares.Index();
    for (std::size_t layer = 0; layer <= summary_.Ids.size(); ++layer) {
        s.Shares.ForEach(static_cast<std::uint16_t>(layer), 0, static_cast<std::uint32_t>(s.PixelCount()), [&](const LayerShare& share) {
            s.Boxes.Of(static_cast<std::uint16_t>(layer)).Include(static_cast<std::int32_t>(share.Index / width), static_cast<std::int32_t>(share.Index % width));
        });
    }
    s.Boxes.Forget(kNoLayer);
    s.IdPresent.assign(kIdCount, 0);
    s.ObjectIdList.clear();
    for (std::size_t layer = 0; layer <= summary_.Ids.size(); ++layer) {
        if (s.Boxes[static_cast<std::uint16_t>(layer)].Empty()) continue;
        s.IdPresent[layer] = 1;
        s.ObjectIdList.push_back(static_cast<std::uint16_t>(layer));
    }
    // A picture without any layer's pixels still gives one layer, empty.
    if (s.ObjectIdList.empty()) {
        s.IdPresent[kRemainderLayer] = 1;
        s.ObjectIdList.push_back(kRemainderLayer);
    }
    s.LastIdIndex = static_cast<std::int32_t>(s.ObjectIdList.size()) - 1;
    // Named from the manifest, made unique: two names may differ only past what a layer keeps.
    std::set<std::string> taken;
    for (const std::uint16_t layer : s.ObjectIdList)
        s.LayerNames.push_back(UniqueName(layer == kRemainderLayer ? "Remainder" : summary_.Ids[layer - 1U].Name, taken));
}

void CryptomatteBuilder::Finish(const CryptomatteManifest& manifest) {
    OrderByCoverage(manifest);
    if (summary_.Ids.size() > kMostIds) {
        // Far past what a PSD holds: a conversion says so, a listing needs no layers.
        if (!census_) throw EInvalidImage(std::to_string(summary_.Ids.size()) + " object IDs: a PSD holds at most 8,000 layers");
        summary_.Unlayered = true;
        pairs_ = {};
        pairsEnd_ = {};
        straight_ = {};
        return;
    }
    const PixelRect held = state_.Frame.Held();
    const bool beauty = hasBeauty_ && beautySeen_;
    if (!beauty) summary_.Beauty.reset();
    std::size_t heldIndex = 0;
    idRow_.resize(static_cast<std::size_t>(state_.Width()));
    for (std::int32_t y = held.Top; y < held.Bottom; ++y) {
        std::fill(idRow_.begin(), idRow_.end(), kNoLayer);
        for (std::int32_t x = held.Left; x < held.Right; ++x, ++heldIndex)
            StackPixel(heldIndex, state_.RowOffset(y) + static_cast<std::size_t>(x), beauty);
        state_.Ids.SetRow(y, idRow_.data());
    }
    state_.Ids.End();
    pairs_ = {};
    pairsEnd_ = {};
    KeepStraightColour();
    TakeCensus();
    if (!depth_.empty()) TakeDepths();
}

// The median depth of the pixels each layer covers whole, from the ID runs and the alpha.
void CryptomatteBuilder::TakeDepths() {
    ConversionState& s = state_;
    const PixelRect held = s.Frame.Held();
    const auto width = static_cast<std::size_t>(held.Width());
    DepthTally tally;
    std::vector<std::uint16_t> ids(width);
    for (std::int32_t y = held.Top; y < held.Bottom; ++y) {
        const std::size_t at = s.RowOffset(y) + static_cast<std::size_t>(held.Left);
        s.Ids.ExpandRow(y, held.Left, held.Right, ids.data());
        tally.AddRow(ids.data(), s.Plane(kMatteSlot) + at, s.LowPlane(kMatteSlot) + at,
                     depth_.data() + static_cast<std::size_t>(y - held.Top) * width, width);
    }
    s.LayerDepths = tally.Medians(s.ObjectIdList);
    depth_ = {};
}

}  // namespace tessary
