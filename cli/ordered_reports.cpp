#include "ordered_reports.h"

#include <utility>

namespace tessary {

OrderedReports::OrderedReports(BatchProgress& progress, std::size_t inputs, std::string header)
    : progress_(progress), header_(std::move(header)), waiting_(inputs), finished_(inputs, false) {}

void OrderedReports::Emit(const Line& line) {
    if (line.Stream == stdout && !header_.empty()) progress_.Print(stdout, std::exchange(header_, ""));
    progress_.Print(line.Stream, line.Text);
}

void OrderedReports::Say(std::size_t input, std::FILE* stream, std::string text) {
    const std::lock_guard lock(mutex_);
    if (input == turn_)
        Emit({stream, std::move(text)});
    else
        waiting_[input].push_back({stream, std::move(text)});
}

void OrderedReports::Finish(std::size_t input) {
    const std::lock_guard lock(mutex_);
    finished_[input] = true;
    while (turn_ < finished_.size() && finished_[turn_]) {
        if (++turn_ == finished_.size()) break;
        for (const Line& line : waiting_[turn_]) Emit(line);
        waiting_[turn_] = {};
    }
}

}  // namespace tessary
