#include "exr_reader.h"

#include "ascii.h"
#include "layer_order.h"

#include "cryptomatte_builder.h"
#include "cryptomatte_channels.h"
#include "cryptomatte_manifest.h"
#include "exr_header_scan.h"
#include "view_channels.h"
#include "image_limits.h"
#include "input_file.h"
#include "progress.h"

#include <Iex.h>
#include <ImfChannelList.h>
#include <ImfCheckFile.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputPart.h>
#include <ImfMultiPartInputFile.h>
#include <ImfPartType.h>
#include <ImfStandardAttributes.h>
#include <ImfStringAttribute.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace tessary {

namespace {

// Rows read at a time: enough for the library's blocks of up to 32 rows (and tiles of 64),
// few enough that the rows of a 30,000-pixel-wide data window stay small.
constexpr std::int32_t kBandRows = 64;
// A data window wider than this is refused: its rows are read whole, overscan included.
constexpr std::int64_t kMostDataColumns = kMaxImageSide;

// The file's bytes as the library's input stream.
class MemoryStream : public Imf::IStream {
public:
    // `name` is what the library's messages call the file.
    MemoryStream(const InputBytes& bytes, const std::string& name) : Imf::IStream(name.c_str()), bytes_(bytes) {}
    bool read(char c[], int n) override {
        if (n < 0 || static_cast<std::size_t>(n) > bytes_.Size() - position_) throw Iex::InputExc("Unexpected end of file.");
        std::memcpy(c, bytes_.Data() + position_, static_cast<std::size_t>(n));
        position_ += static_cast<std::size_t>(n);
        return position_ < bytes_.Size();
    }
    std::uint64_t tellg() override { return position_; }
    void seekg(std::uint64_t position) override { position_ = static_cast<std::size_t>(std::min<std::uint64_t>(position, bytes_.Size())); }

private:
    const InputBytes& bytes_;
    std::size_t position_ = 0;
};

std::string NameOf(const std::string& path) { return path == "-" ? "standard input" : path; }

// The attributes cryptomatte/KEY/... of one Cryptomatte.
struct CryptomatteAttributes {
    std::string Name, Hash = "MurmurHash3_32", Conversion = "uint32_to_float32";
    std::optional<std::string> Manifest, ManifestFile;
};

std::vector<CryptomatteAttributes> FindCryptomattes(const Imf::MultiPartInputFile& file) {
    std::map<std::string, CryptomatteAttributes> byKey;
    for (int part = 0; part < file.parts(); ++part) {
        const Imf::Header& header = file.header(part);
        for (auto at = header.begin(); at != header.end(); ++at) {
            const std::string name = at.name();
            const auto* text = dynamic_cast<const Imf::StringAttribute*>(&at.attribute());
            const std::size_t slash = name.rfind('/');
            if (!text || !name.starts_with("cryptomatte/") || slash <= 12) continue;
            CryptomatteAttributes& c = byKey[name.substr(12, slash - 12)];
            const std::string field = name.substr(slash + 1);
            if (field == "name") c.Name = text->value();
            if (field == "hash") c.Hash = text->value();
            if (field == "conversion") c.Conversion = text->value();
            if (field == "manifest") c.Manifest = text->value();
            if (field == "manif_file") c.ManifestFile = text->value();
        }
    }
    std::vector<CryptomatteAttributes> found;
    for (auto& [key, c] : byKey)
        if (!c.Name.empty()) found.push_back(std::move(c));
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    return found;
}

bool NamesObjects(const std::string& name) {
    return AsciiLower(name).find("object") != std::string::npos;
}

// The one named, else the first whose name says it holds objects, else the first.
const CryptomatteAttributes& ChooseCryptomatte(const std::vector<CryptomatteAttributes>& found, const std::string& wanted) {
    if (!wanted.empty()) {
        for (const CryptomatteAttributes& c : found)
            if (c.Name == wanted) return c;
        std::string names;
        for (const CryptomatteAttributes& c : found) names += (names.empty() ? "'" : ", '") + c.Name + "'";
        throw EInvalidImage("no Cryptomatte named '" + wanted + "' (the file has " + names + ")");
    }
    const auto objects = std::find_if(found.begin(), found.end(), [](const auto& c) { return NamesObjects(c.Name); });
    return objects != found.end() ? *objects : found.front();
}

std::string ReadWholeFile(const std::string& path) {
    InputFile file(path);
    std::string text;
    char block[65536];
    for (std::size_t got; (got = file.ReadSome(block, sizeof block)) > 0;) text.append(block, got);
    file.Close();
    return text;
}

// The chosen Cryptomatte's manifest, from its attribute or its sidecar file; a sidecar out of reach
// is said in `warnings`, a fault in the manifest in its Fault, which names the manifest.
ManifestReading LoadManifest(const CryptomatteAttributes& c, const std::string& path, std::vector<std::string>& warnings) {
    std::string text;
    std::string where = "the manifest of Cryptomatte '" + c.Name + "'";
    if (c.Manifest) {
        text = *c.Manifest;
    } else if (!c.ManifestFile) {
        return {};
    } else {
        const std::optional<std::string> sidecar = SidecarManifestPath(path, *c.ManifestFile);
        if (!sidecar) {
            warnings.push_back("the Cryptomatte manifest is in a file beside the image, which standard input has not; "
                               "layers are named by their IDs");
            return {};
        }
        try {
            text = ReadWholeFile(*sidecar);
        } catch (const EInOutError& error) {
            warnings.push_back("cannot read the Cryptomatte manifest '" + *sidecar + "': " +
                               (error.Reason.empty() ? std::string(error.what()) : error.Reason) +
                               "; layers are named by their IDs");
            return {};
        }
        where += " ('" + *sidecar + "')";
    }
    ManifestReading reading = ReadManifest(text);
    if (!reading.Fault.empty()) reading.Fault = where + " is faulty: " + reading.Fault;
    return reading;
}

// What a faulty manifest cost: how many of the image's IDs it leaves without a name.
std::string FaultWarning(const ManifestReading& manifest, const std::vector<CryptomatteId>& ids) {
    const auto unnamed = std::count_if(ids.begin(), ids.end(), [&](const CryptomatteId& id) { return !manifest.Names.contains(id.Id); });
    return manifest.Fault + "; " +
           (unnamed == 0 ? std::string("it names every ID of the image")
                         : std::to_string(unnamed) + " of the image's " + std::to_string(ids.size()) + " IDs go by their hex digits");
}

// A channel to read: the part that holds it, and its band of rows.
struct ChannelRead {
    std::string Name;  // without its view
    FileChannel Source;
    std::vector<float> Band;
};

// A window on the canvas, whose corner is `origin`. Its edges may lie far off the canvas, but not
// so far that sizes overflow.
PixelRect Window(const Imath::Box2i& box, const Imath::V2i& origin) {
    constexpr std::int64_t kFarthest = std::int64_t{1} << 30;
    const std::int64_t edges[4] = {std::int64_t{box.min.x} - origin.x, std::int64_t{box.min.y} - origin.y,
                                   std::int64_t{box.max.x} - origin.x + 1, std::int64_t{box.max.y} - origin.y + 1};
    for (const std::int64_t edge : edges)
        if (edge < -kFarthest || edge > kFarthest)
            throw EInvalidImage("Damaged OpenEXR file: a window reaches " + std::to_string(edge) + " pixels from the display window's corner");
    return {static_cast<std::int32_t>(edges[0]), static_cast<std::int32_t>(edges[1]), static_cast<std::int32_t>(edges[2]),
            static_cast<std::int32_t>(edges[3])};
}

// Every channel of the file's flat parts; a deep part holds no picture to convert.
std::vector<FileChannel> FileChannels(const Imf::MultiPartInputFile& file) {
    std::vector<FileChannel> channels;
    for (int part = 0; part < file.parts(); ++part) {
        const Imf::Header& header = file.header(part);
        if (header.hasType() && Imf::isDeepData(header.type())) continue;
        const std::string partName = file.parts() > 1 && header.hasName() ? header.name() : "";
        const std::string view = header.hasView() ? header.view() : "";
        for (auto at = header.channels().begin(); at != header.channels().end(); ++at) {
            const Imf::PixelType type = at.channel().type;
            channels.push_back({at.name(), part, partName, view,
                                type == Imf::HALF ? ChannelType::Half : type == Imf::UINT ? ChannelType::UInt : ChannelType::Float});
        }
    }
    return channels;
}

std::vector<std::string> MultiViewOf(const Imf::Header& header) {
    return Imf::hasMultiView(header) ? Imf::multiView(header) : std::vector<std::string>{};
}

// IDs are the bits of float32 values: any other type has already lost them.
void CheckIdChannel(const std::string& cryptomatte, const FileChannel& channel) {
    if (channel.Type == ChannelType::Float) return;
    throw EInvalidImage("Cryptomatte '" + cryptomatte + "' stores its IDs in '" + channel.Name + "' as " +
                        (channel.Type == ChannelType::Half ? "16-bit half float" : "32-bit integers") +
                        ", which does not keep them: save Cryptomatte as 32-bit float");
}

class ExrDecode {
public:
    ExrDecode(Converter& converter, const std::string& path, const ExrOptions& options, CryptomatteSummary& source)
        : converter_(converter), path_(path), options_(options), source_(source), stream_(converter.FileBuffer, NameOf(path)), file_(stream_, 0) {}
    void Run();

private:
    ChannelRead* Channel(const std::string& name);
    void ReadBand(std::int32_t top, std::int32_t rows);

    Converter& converter_;
    const std::string& path_;
    const ExrOptions& options_;
    CryptomatteSummary& source_;
    MemoryStream stream_;
    Imf::MultiPartInputFile file_;
    ViewChannels channels_;  // every channel of the flat parts in the view converted
    std::vector<ChannelRead> reads_;
    Imath::V2i origin_;  // the display window's corner: the canvas's (0, 0)
    PixelRect data_;
};

ChannelRead* ExrDecode::Channel(const std::string& name) {
    if (name.empty()) return nullptr;
    for (ChannelRead& read : reads_)
        if (read.Name == name) return &read;
    reads_.push_back({name, channels_.ByName.at(name), {}});
    return &reads_.back();
}

// Canvas rows top to top + rows - 1 of every channel read, across the union of the data windows.
void ExrDecode::ReadBand(std::int32_t top, std::int32_t rows) {
    const std::size_t size = static_cast<std::size_t>(data_.Width()) * static_cast<std::size_t>(rows);
    const Imath::Box2i band({data_.Left + origin_.x, top + origin_.y}, {data_.Right - 1 + origin_.x, top + rows - 1 + origin_.y});
    std::map<int, Imf::FrameBuffer> buffers;
    for (ChannelRead& read : reads_) {
        read.Band.assign(size, 0.0F);
        buffers[read.Source.Part].insert(read.Source.Name, Imf::Slice::Make(Imf::FLOAT, read.Band.data(), band));
    }
    for (auto& [part, buffer] : buffers) {
        Imf::InputPart input(file_, part);
        const Imath::Box2i& window = input.header().dataWindow();
        const int first = std::max(band.min.y, window.min.y), last = std::min(band.max.y, window.max.y);
        if (first > last) continue;
        input.setFrameBuffer(buffer);
        input.readPixels(first, last);
    }
}

void ExrDecode::Run() {
    ConversionState& s = converter_.State;
    const std::vector<CryptomatteAttributes> found = FindCryptomattes(file_);
    if (found.empty()) throw EInvalidImage("OpenEXR file without Cryptomatte (no cryptomatte/.../name attribute)");
    const CryptomatteAttributes& chosen = ChooseCryptomatte(found, options_.Cryptomatte);
    if (chosen.Hash != "MurmurHash3_32")
        throw EInvalidImage("Cryptomatte '" + chosen.Name + "' uses the hash '" + chosen.Hash + "', not MurmurHash3_32");
    if (chosen.Conversion != "uint32_to_float32")
        throw EInvalidImage("Cryptomatte '" + chosen.Name + "' uses the conversion '" + chosen.Conversion +
                            "', not uint32_to_float32");
    source_ = {};
    for (const CryptomatteAttributes& c : found) source_.Available.push_back(c.Name);
    source_.Chosen = chosen.Name;

    channels_ = ChannelsOfView(FileChannels(file_), MultiViewOf(file_.header(0)), options_.View, source_.Available);
    source_.Views = channels_.Views;
    source_.View = channels_.View;
    const std::vector<RankChannels> ranks = FindRankChannels(channels_.Names, chosen.Name);
    if (ranks.empty())
        throw EInvalidImage("Cryptomatte '" + chosen.Name + "' has no rank channels (" + chosen.Name + "00.R and on)");
    for (const RankChannels& rank : ranks) CheckIdChannel(chosen.Name, channels_.ByName.at(rank.Id));
    const std::optional<BeautyChannels> beauty = FindBeautyChannels(channels_.Names, chosen.Name, source_.Available, options_.Beauty);
    if (beauty) {
        source_.Beauty = BeautyName(*beauty);
        if (beauty->FoundByName)
            s.Warnings.push_back("the picture is the layer '" + beauty->Layer + "', taken by its name; --beauty chooses another");
    }
    std::optional<std::string> depth;
    if (options_.Order == LayerOrder::Depth) {
        depth = FindDepthChannel(channels_.Names, chosen.Name);
        if (!depth) throw EInvalidImage("--order=depth needs a depth channel (Z, depth.Z or a view layer's Depth.Z), which the file does not have");
    }

    CryptomatteRow row;
    reads_.reserve(4 + 2 * ranks.size());
    if (beauty) {
        Channel(beauty->Red);
        Channel(beauty->Green);
        Channel(beauty->Blue);
        Channel(beauty->Alpha);
    }
    for (const RankChannels& rank : ranks) {
        Channel(rank.Id);
        Channel(rank.Coverage);
    }
    if (depth) Channel(*depth);

    const Imath::Box2i display = file_.header(0).displayWindow();
    origin_ = display.min;
    FrameGeometry frame;
    frame.Canvas = Window(display, origin_);
    CheckImageSize(frame.Canvas.Width(), frame.Canvas.Height());
    bool first = true;
    for (const ChannelRead& read : reads_) {
        const PixelRect window = Window(file_.header(read.Source.Part).dataWindow(), origin_);
        frame.Data = first ? window
                           : PixelRect{std::min(frame.Data.Left, window.Left), std::min(frame.Data.Top, window.Top),
                                       std::max(frame.Data.Right, window.Right), std::max(frame.Data.Bottom, window.Bottom)};
        first = false;
    }
    data_ = frame.Data;
    if (data_.Width() > kMostDataColumns)
        throw EInvalidImage("OpenEXR data window of " + std::to_string(data_.Width()) + " columns is too wide: the limit is " +
                            std::to_string(kMostDataColumns));

    CryptomatteBuilder builder(s, source_, options_.LinearColour, options_.CensusOnly);
    builder.Begin(frame, beauty.has_value());
    const PixelRect held = frame.Held();
    const std::size_t skip = static_cast<std::size_t>(held.Left - data_.Left);
    const std::size_t stride = static_cast<std::size_t>(data_.Width());
    const auto at = [&](const std::string& name, std::size_t bandRow) -> const float* {
        const ChannelRead* read = name.empty() ? nullptr : Channel(name);
        return read ? read->Band.data() + bandRow * stride + skip : nullptr;
    };
    for (std::int32_t top = held.Top; top < held.Bottom; top += kBandRows) {
        const std::int32_t rows = std::min(kBandRows, held.Bottom - top);
        ReadBand(top, rows);
        for (std::int32_t k = 0; k < rows; ++k) {
            const auto bandRow = static_cast<std::size_t>(k);
            if (beauty) {
                row.Red = at(beauty->Red, bandRow);
                row.Green = at(beauty->Green, bandRow);
                row.Blue = at(beauty->Blue, bandRow);
                row.Alpha = at(beauty->Alpha, bandRow);
            }
            row.Ids.clear();
            row.Coverages.clear();
            for (const RankChannels& rank : ranks) {
                row.Ids.push_back(at(rank.Id, bandRow));
                row.Coverages.push_back(at(rank.Coverage, bandRow));
            }
            if (depth) row.Depth = at(*depth, bandRow);
            builder.AddRow(top + k, row);
        }
        converter_.Link.ShowStepProgress(RoundProgress(100.0 * (top + rows - held.Top) / held.Height()));
    }
    // The bar is left empty after a decode, as the RLA reader leaves it.
    converter_.Link.ShowStepProgress(0);
    const ManifestReading manifest = LoadManifest(chosen, path_, s.Warnings);
    builder.Finish(manifest.Names);
    if (!manifest.Fault.empty()) s.Warnings.push_back(FaultWarning(manifest, source_.Ids));
    // The Remainder, what no ID covers, stays at the bottom.
    if (depth && !source_.Unlayered) OrderLayers(s, LayerOrder::Depth, true);
}

}  // namespace

void DecodeOpenExr(Converter& converter, const std::string& path, const ExrOptions& options, CryptomatteSummary* source) {
    InputBytes& bytes = converter.FileBuffer;
    // The layers come of a whole decode, for a listing too.
    converter.State.BeginDecode(false);
    CryptomatteSummary description;
    // The library allocates what an attribute declares before it reads it.
    const ExrHeaderScan scan = ScanExrHeaders(bytes.Data(), bytes.Size());
    if (!scan.Damage.empty()) throw EInvalidImage("Damaged OpenEXR file: " + scan.Damage);
    // The library's own check first, of the same decoder that reads the file afterwards (its
    // check of OpenEXRCore would cost a third more and test another): a damaged file must not
    // reach the decode. Where the check fails, opening the file gives the library's reason.
    if (Imf::checkOpenEXRFile(reinterpret_cast<const char*>(bytes.Data()), bytes.Size(), true, true, false)) {
        try {
            MemoryStream stream(bytes, NameOf(path));
            Imf::MultiPartInputFile file(stream, 0);
        } catch (const std::exception& error) {
            throw EInvalidImage(std::string("Damaged OpenEXR file: ") + error.what());
        }
        throw EInvalidImage("Damaged OpenEXR file: the OpenEXR library's check of its pixel data failed");
    }
    try {
        ExrDecode(converter, path, options, source ? *source : description).Run();
    } catch (const Exception&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    } catch (const std::exception& error) {
        throw EInvalidImage(std::string("Damaged OpenEXR file: ") + error.what());
    }
}

}  // namespace tessary
