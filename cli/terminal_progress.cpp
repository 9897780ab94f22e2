#include "terminal_progress.h"

namespace tessary {

namespace {
std::string Bar(int position) {
    constexpr int kWidth = 20;
    const int filled = position * kWidth / 100;
    return "[" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "]";
}
}  // namespace

void TerminalProgress::Begin(const std::string& label) {
    label_ = label;
    layer_ = total_ = 0;
    Draw();
}

void TerminalProgress::End() {
    if (enabled_) std::fputs("\r\033[K", out_);
}

void TerminalProgress::SetProgressBar1(int position) {
    if (position == layer_) return;
    layer_ = position;
    Draw();
}

void TerminalProgress::SetProgressBar2(int position) {
    if (position == total_) return;
    total_ = position;
    Draw();
}

void TerminalProgress::Draw() {
    if (!enabled_) return;
    std::fprintf(out_, "\r\033[K%s  layer %s %3d%%  total %s %3d%%", label_.c_str(), Bar(layer_).c_str(), layer_,
                 Bar(total_).c_str(), total_);
    std::fflush(out_);
}

}  // namespace tessary
