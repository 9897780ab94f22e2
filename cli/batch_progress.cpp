#include "batch_progress.h"

namespace tessary {

namespace {
// "[#####               ]  25%"
std::string Bar(int position) {
    constexpr int kWidth = 20;
    char bar[kWidth + 1] = {};
    for (int i = 0; i < kWidth; ++i) bar[i] = i < position * kWidth / 100 ? '#' : ' ';
    char text[kWidth + 16];
    std::snprintf(text, sizeof text, "[%s] %3d%%", bar, position);
    return text;
}
}  // namespace

BatchProgress::BatchProgress(std::FILE* terminal, bool enabled, std::size_t files, std::size_t workers)
    : terminal_(terminal), enabled_(enabled), files_(files), slots_(workers) {}

void BatchProgress::Started(std::size_t worker, const std::string& input) {
    const std::lock_guard lock(mutex_);
    slots_[worker] = Slot{input, 0, 0, true};
    Draw();
}

void BatchProgress::MovedLayer(std::size_t worker, int position) {
    const std::lock_guard lock(mutex_);
    slots_[worker].layer = position;
    Draw();
}

void BatchProgress::MovedTotal(std::size_t worker, int position) {
    const std::lock_guard lock(mutex_);
    slots_[worker].total = position;
    Draw();
}

void BatchProgress::Finished(std::size_t worker) {
    const std::lock_guard lock(mutex_);
    slots_[worker].busy = false;
    ++done_;
    Draw();
}

void BatchProgress::Print(std::FILE* out, const std::string& line) {
    const std::lock_guard lock(mutex_);
    Erase();
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
    Draw();
}

void BatchProgress::Close() {
    const std::lock_guard lock(mutex_);
    Erase();
}

void BatchProgress::Erase() {
    if (!enabled_ || shown_.empty()) return;
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    shown_.clear();
}

void BatchProgress::Draw() {
    if (!enabled_) return;
    int busy = 0;
    int inFlight = 0;
    const Slot* only = nullptr;
    for (const Slot& slot : slots_) {
        if (!slot.busy) continue;
        ++busy;
        inFlight += slot.total;
        only = &slot;
    }
    const int overall = files_ == 0 ? 100 : static_cast<int>((done_ * 100 + inFlight) / files_);
    char head[64];
    std::snprintf(head, sizeof head, "%zu/%zu files  ", done_, files_);
    std::string line = head;
    line += Bar(overall);
    if (busy == 1 && slots_.size() == 1) {
        line += "  ";
        line += only->input;
        line += "  layer ";
        line += Bar(only->layer);
        line += "  total ";
        line += Bar(only->total);
    }
    if (line == shown_) return;
    shown_ = line;
    std::fprintf(terminal_, "\r\033[K%s", line.c_str());
    std::fflush(terminal_);
}

}  // namespace tessary
