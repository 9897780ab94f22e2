#pragma once

#include "batch_progress.h"

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace tessary {

// What each input of a batch says, on standard output or error, in input order however the
// workers finish: the input whose turn it is speaks at once, a later one's lines wait until
// every input before it has finished. `header` goes before the first line on standard output.
class OrderedReports {
public:
    OrderedReports(BatchProgress& progress, std::size_t inputs, std::string header);
    void Say(std::size_t input, std::FILE* stream, std::string text);
    // Input `input` has said all it has to say.
    void Finish(std::size_t input);

private:
    struct Line {
        std::FILE* Stream;
        std::string Text;
    };
    void Emit(const Line& line);  // with mutex_ held

    BatchProgress& progress_;
    std::string header_;
    std::vector<std::vector<Line>> waiting_;
    std::vector<bool> finished_;
    std::size_t turn_ = 0;
    std::mutex mutex_;
};

}  // namespace tessary
