#pragma once

#include "window_link.h"

#include <cstdio>
#include <string>

namespace tessary {

// Shows the two progress positions of one conversion on a terminal line, redrawn only when a
// position changes. With `enabled` false it shows nothing; the option is passed through.
class TerminalProgress : public WindowLink {
public:
    TerminalProgress(std::FILE* out, bool enabled, bool forceBackground)
        : out_(out), enabled_(enabled), forceBackground_(forceBackground) {}

    void Begin(const std::string& label);
    void End();

    void SetProgressBar1(int position) override;
    void SetProgressBar2(int position) override;
    bool CheckBox1Checked() const override { return forceBackground_; }

private:
    void Draw();

    std::FILE* out_;
    bool enabled_;
    bool forceBackground_;
    std::string label_;
    int layer_ = 0;
    int total_ = 0;
};

}  // namespace tessary
