#include "rla_loader.h"

#include "empty_layers.h"
#include "exr_reader.h"
#include "image_limits.h"
#include "input_file.h"
#include "rla_format.h"

#include <limits>

namespace tessary {

namespace {
// Releases FileBuffer when the load ends, whichever way.
struct ReleaseOnExit {
    InputBytes& buffer;
    ~ReleaseOnExit() { buffer.Release(); }
};

// A pipe or device tells no length: its bytes are read to their end into a store that doubles.
void ReadToEnd(InputFile& file, InputBytes& buffer) {
    std::size_t size = 0;
    buffer.Allocate(std::size_t{1} << 20);
    for (;;) {
        if (size == buffer.Capacity()) buffer.Grow(2 * size);
        const std::size_t got = file.ReadSome(buffer.Data() + size, buffer.Capacity() - size);
        if (got == 0) break;
        size += got;
    }
    buffer.SetSize(size);
}
}  // namespace

LoadOutcome LoadRlaFile(Converter& converter, const std::string& path, const LoadSteps& steps, const DecodeOptions& options,
                        RenderSource* source) {
    InputFile file(path);
    LoadOutcome outcome = LoadOutcome::Unsupported;
    {
        InputBytes& buffer = converter.FileBuffer;
        ReleaseOnExit release{buffer};
        if (const std::optional<std::uint64_t> size = file.Size()) {
            if (*size > std::numeric_limits<std::size_t>::max()) throw EOutOfMemory();
            buffer.Allocate(static_cast<std::size_t>(*size));
            file.ReadBlock(buffer.Data(), buffer.Size());
        } else {
            ReadToEnd(file, buffer);
        }
        if (steps.AfterRead) steps.AfterRead();
        if (IsOpenExr(buffer.Data(), buffer.Size())) {
#if TESSARY_OPENEXR
            DecodeOpenExr(converter, path, options.Exr, source ? &source->emplace<CryptomatteSummary>() : nullptr);
            LeaveOutEmptyLayers(converter.State, options.SampleBytes);
            outcome = LoadOutcome::Decoded;
            if (steps.AfterDecode) steps.AfterDecode();
#else
            throw EInvalidImage("an OpenEXR file, which this build of Tessary does not read");
#endif
        } else if (IsReadableRla(buffer.Data(), buffer.Size())) {
            DecodeImage(converter, options.Rla, source ? &source->emplace<RlaSource>() : nullptr);
            outcome = LoadOutcome::Decoded;
            if (steps.AfterDecode) steps.AfterDecode();
        }
    }
    file.Close();
    return outcome;
}

}  // namespace tessary
