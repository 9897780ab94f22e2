#include "rla_loader.h"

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
}  // namespace

LoadOutcome LoadRlaFile(Converter& converter, const std::string& path, const LoadSteps& steps) {
    InputFile file(path);
    LoadOutcome outcome = LoadOutcome::Unsupported;
    {
        InputBytes& buffer = converter.State.FileBuffer;
        ReleaseOnExit release{buffer};
        const std::uint64_t size = file.Size();
        if (size > std::numeric_limits<std::size_t>::max()) throw EOutOfMemory();
        buffer.Allocate(static_cast<std::size_t>(size));
        file.ReadBlock(buffer.Data(), buffer.Size());
        if (steps.AfterRead) steps.AfterRead();
        if (PassesFormatTest(buffer.Data(), buffer.Size())) {
            converter.DecodeImage();
            outcome = LoadOutcome::Decoded;
            if (steps.AfterDecode) steps.AfterDecode();
        }
    }
    file.Close();
    return outcome;
}

}  // namespace tessary
