#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tessary {

// The outputs of a batch, each claimed by one input. An input claims its output only once it
// has been read as a render, so a file that is none (last run's shot.psd beside shot.rla)
// takes no name; and only after every earlier input has claimed or given up, so that of two
// inputs that would write one file (shot.rla and ./shot.RLA) the first wins however the
// workers finish.
class OutputClaims {
public:
    // Each input's output, told apart as they are before any is written: a file written meanwhile
    // would otherwise be told apart by its inode instead of its place.
    explicit OutputClaims(const std::vector<std::string>& outputs);

    // Waits for every earlier input, then claims input `index`'s output: "" when it is free, else
    // why it may not be written.
    std::string Claim(std::size_t index, const std::string& input);
    // Input `index` claims nothing more; called once it has claimed or given up.
    void Settle(std::size_t index);

private:
    const std::vector<std::string>& outputs_;
    std::vector<std::string> keys_;  // by input: its output's key, "" for standard output
    std::vector<bool> settled_;
    std::size_t settledBefore_ = 0;  // every input below it has settled
    std::map<std::string, std::string> claimedBy_;  // by output key, the input
    std::mutex mutex_;
    std::condition_variable turn_;
};

// Why `input` must not write `output` whatever else is in the batch: it is the input itself.
// "" when it may.
std::string SameFileRefusal(const std::string& input, const std::string& output);

}  // namespace tessary
