#pragma once

namespace tessary {

// All a conversion sees of whoever drives it: two progress positions from 0 to 100, and the
// one option that changes what a save writes. The window shows them on its bars and check box,
// the command line on its progress line and from its options.
class ConversionLink {
public:
    virtual ~ConversionLink() = default;
    // Rows decoded, or the channels of the layer being written.
    virtual void ShowStepProgress(int position) = 0;
    // The layers of the whole save.
    virtual void ShowSaveProgress(int position) = 0;
    // The layer of object 0 becomes an opaque copy of the whole picture.
    virtual bool ForceBackground() const = 0;
};

}  // namespace tessary
