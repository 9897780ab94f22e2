/*
 * Keeps one terminal line up to date from calls made by several workers. Each worker has a slot:
 * Started fills it, Decoded and Written raise its share, and Finished moves the file's weight into
 * the finished total. Draw adds that total to the weighted shares of the busy slots, and Line
 * turns the sum into text. The calls made while workers run take the mutex; SlotOf, Draw and Erase
 * count on their caller holding it.
 */
#include "batch_progress.h"

#include "console.h"

#include <algorithm>
#include <numeric>

namespace tessary {

namespace {

// Decoding is quick beside writing a file many times the input's size.
constexpr double kDecodingShare = 0.1;

// Keeps the start and the end of `name`, which tell files apart best.
std::string ShortenInTheMiddle(const std::string& name, std::size_t room) {
    if (name.size() <= room) return name;
    if (room < 5) return name.substr(name.size() - std::min(room, name.size()));
    // The dots take three of the bytes and the tail gets the odd one: room 10 keeps 3 at the start
    // and 4 at the end.
    const std::size_t head = (room - 3) / 2;
    return name.substr(0, head) + "..." + name.substr(name.size() - (room - 3 - head));
}

}  // namespace

BatchProgress::BatchProgress(std::FILE* terminal, bool enabled, const std::vector<std::uint64_t>& sizes)
    : terminal_(terminal), enabled_(enabled), escapes_(enabled && TerminalTakesEscapes(terminal)) {
    // A file of unknown size counts as much as the average of the others.
    const double known = static_cast<double>(std::accumulate(sizes.begin(), sizes.end(), std::uint64_t{0}));
    const auto unknown = std::count(sizes.begin(), sizes.end(), 0);
    // Sizes 100, 0 and 300 give the unknown file 200, so the weights become 1/6, 1/3 and 1/2. With
    // no size known, each file counts as 1.
    const double average = sizes.size() > static_cast<std::size_t>(unknown) ? known / static_cast<double>(sizes.size() - unknown) : 1;
    double total = 0;
    for (const std::uint64_t size : sizes) weights_.push_back(size > 0 ? static_cast<double>(size) : average), total += weights_.back();
    for (double& weight : weights_) weight /= total > 0 ? total : 1;
}

BatchProgress::Slot& BatchProgress::SlotOf(std::size_t worker) {
    // Growing can move the slots, so a reference from an earlier call must not be kept.
    if (slots_.size() <= worker) slots_.resize(worker + 1);
    return slots_[worker];
}

void BatchProgress::Started(std::size_t worker, std::size_t file, const std::string& name) {
    const std::lock_guard lock(mutex_);
    SlotOf(worker) = Slot{file, name, 0, true};
    Draw();
}

void BatchProgress::Decoded(std::size_t worker, int position) {
    const std::lock_guard lock(mutex_);
    Slot& slot = SlotOf(worker);
    slot.share = std::max(slot.share, kDecodingShare * position / 100);
    Draw();
}

void BatchProgress::Written(std::size_t worker, int position) {
    const std::lock_guard lock(mutex_);
    Slot& slot = SlotOf(worker);
    // Writing starts where decoding ends: position 50 gives 0.1 + 0.9 * 0.5 = 0.55. The maximum
    // keeps a late or repeated lower position from moving the share back.
    slot.share = std::max(slot.share, kDecodingShare + (1 - kDecodingShare) * position / 100);
    Draw();
}

void BatchProgress::Finished(std::size_t worker) {
    const std::lock_guard lock(mutex_);
    Slot& slot = SlotOf(worker);
    // The full weight is added whatever share was reached, so a skipped or failed file still fills
    // its part of the bar. The busy test keeps a repeated call from adding it twice.
    if (slot.busy && slot.file < weights_.size()) finished_ += weights_[slot.file];
    slot.busy = false;
    ++done_;
    Draw();
}

void BatchProgress::Print(std::FILE* out, const std::string& line) {
    const std::lock_guard lock(mutex_);
    // Erasing also empties line_, without which Draw would take the line as unchanged and not put
    // it back.
    Erase();
    WriteText(out, line.ends_with('\n') ? line : line + "\n");
    std::fflush(out);
    Draw();
}

// Any later call that draws would bring the line back, so this comes after the workers have ended.
void BatchProgress::Close() {
    const std::lock_guard lock(mutex_);
    Erase();
}

void BatchProgress::Erase() {
    if (!enabled_ || line_.empty()) return;
    WriteText(terminal_, Clearing(line_, escapes_));
    std::fflush(terminal_);
    line_.clear();
}

std::string BatchProgress::Line(double overall, std::size_t done, std::size_t files, const std::string& name,
                                std::size_t columns) {
    constexpr int kBar = 20;
    const int percent = std::clamp(static_cast<int>(overall * 100), 0, 100);
    std::string line = "[";
    line.append(percent * kBar / 100, '#');
    line.append(kBar - percent * kBar / 100, ' ');
    line += "] ";
    char figures[48];
    std::snprintf(figures, sizeof figures, "%3d%%  %zu/%zu", percent, done, files);
    line += figures;
    // One column stays free: writing the last one makes some terminals wrap.
    if (!name.empty() && line.size() + 3 < columns) {
        // The 3 are the two spaces before the name and the free column.
        const std::size_t room = columns - line.size() - 3;
        line += "  ";
        line += ShortenInTheMiddle(name, room);
    }
    return line.substr(0, columns > 0 ? columns - 1 : 0);
}

std::string BatchProgress::Clearing(const std::string& shown, bool escapes) {
    if (escapes) return "\r\033[K";
    // One space a character: bytes that continue a UTF-8 character take no column.
    const auto columns = std::count_if(shown.begin(), shown.end(), [](char c) { return (c & 0xC0) != 0x80; });
    // The two extra characters become carriage returns: the first goes to the line's start, the
    // last returns there after the spaces.
    std::string spaces(static_cast<std::size_t>(columns) + 2, ' ');
    spaces.front() = spaces.back() = '\r';
    return spaces;
}

void BatchProgress::Draw() {
    if (!enabled_) return;
    double overall = finished_;
    std::string name;
    for (const Slot& slot : slots_) {
        if (!slot.busy || slot.file >= weights_.size()) continue;
        overall += weights_[slot.file] * slot.share;
        name = name.empty() ? slot.name : name + ", " + slot.name;
    }
    // Rounding can push the sum of weights slightly past 1 or below the last figure; neither
    // reaches the screen.
    shown_ = std::max(shown_, std::min(overall, 1.0));
    const std::string line = Line(shown_, done_, weights_.size(), name, TerminalColumns(terminal_));
    if (line == line_) return;
    WriteText(terminal_, Clearing(line_, escapes_) + line);
    line_ = line;
    std::fflush(terminal_);
}

}  // namespace tessary
