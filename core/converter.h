#pragma once

#include "conversion_state.h"
#include "window_link.h"

#include <cstdint>
#include <string>

namespace tessary {

// One conversion: its state, the RLA reader and the layer builder. The operations talk to each
// other only through State and report to the window only through Link.
class Converter {
public:
    explicit Converter(WindowLink& link) : Link(link) {}

    // RLA reader. Expects FileBuffer to hold a whole file that passed the format test.
    // A file that would take the reader outside FileBuffer raises EInvalidImage.
    void DecodeImage();
    std::int32_t ReadLong();
    std::int32_t ReadShort();
    void ReadRowOffsets();
    void DecodeChannel(int slot);

    // Layer builder: fill LayerPixels with the layer of CurrentId, or with the merged image.
    void BuildLayer();
    void BuildMerged();

    ConversionState State;
    WindowLink& Link;

private:
    std::uint32_t ReadRowOffset();
    void Need(std::size_t bytes) const;
    [[noreturn]] void RaiseRowPastEnd() const;
    void TakeCensus();
};

}  // namespace tessary
