#pragma once

namespace tessary {

// All the conversion sees of whoever drives it: two progress positions from 0 to 100 and
// the state of the "Force Background Visability." option.
class WindowLink {
public:
    virtual ~WindowLink() = default;
    virtual void SetProgressBar1(int position) = 0;  // within the current layer
    virtual void SetProgressBar2(int position) = 0;  // through the whole file
    virtual bool CheckBox1Checked() const = 0;
};

}  // namespace tessary
