#include "conversion_job.h"

#include "image_limits.h"
#include "messages.h"
#include "rla_format.h"
#include "rla_loader.h"

#include <cstdio>

namespace tessary {

RenderSource LoadForConversion(Converter& converter, const std::string& input, const CliOptions& options) {
    DecodeOptions decode;
    decode.Rla.IdRequest = options.IdChannel;
    decode.Rla.Unpremultiply = !options.Premultiplied;
    decode.Rla.SplitEdges = options.SplitEdges;
    // --list counts without keeping the picture, and reports the depth range and the materials
    // whatever the write options would be.
    decode.Rla.CensusOnly = options.List;
    decode.Rla.KeepDepth = options.List || !options.NoDepthChannel;
    decode.Rla.KeepMaterials = options.List || options.GroupByMaterial;
    decode.Rla.KeepLowBytes = options.Depth == 16;
    decode.Rla.Order = options.Order;
    decode.Rla.ObjectZeroLowest = options.ForceBackground;
    decode.Exr.Cryptomatte = options.Cryptomatte;
    decode.Exr.Beauty = options.Beauty;
    decode.Exr.View = options.View;
    decode.Exr.LinearColour = options.Linear;
    decode.Exr.Order = options.Order;
    decode.Exr.CensusOnly = options.List;
    decode.SampleBytes = options.Depth / 8;
    std::string found;
    const auto describe = [&] {
        const InputBytes& bytes = converter.FileBuffer;
        char text[96];
        if (bytes.Size() <= rla::kFormatMarkOffset)
            std::snprintf(text, sizeof text, "the file holds only %zu bytes", bytes.Size());
        else
            std::snprintf(text, sizeof text, "byte %zu is 0x%02X, the header declares no channel layout", rla::kFormatMarkOffset,
                          bytes.Data()[rla::kFormatMarkOffset]);
        found = text;
    };
    RenderSource source;
    if (LoadRlaFile(converter, input, LoadSteps{describe, {}}, decode, &source) == LoadOutcome::Unsupported)
        throw ENotARender("not an RLA or RPF render (" + found + ")");
    ConversionState& state = converter.State;
    const bool exr = std::holds_alternative<CryptomatteSummary>(source);
    std::string given;
    for (const std::string& name : exr ? options.RlaOnlyGiven : options.ExrOnlyGiven) given += (given.empty() ? "" : ", ") + name;
    if (!given.empty())
        state.Warnings.push_back(given + (exr ? ": for RLA renders only, nothing for an OpenEXR file"
                                              : ": for OpenEXR images only, nothing for an RLA render"));
    if (exr) return source;
    if (options.GroupByMaterial && !options.List && !state.Extras.HasMaterials)
        throw EInvalidImage("--group=material needs 3ds Max's material effects channel (E), which the file does not have");
    return source;
}

}  // namespace tessary
