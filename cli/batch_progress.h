#pragma once

#include "window_link.h"

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace tessary {

// One terminal line for a whole batch: files done, the overall position, and while one file
// converts at a time, that file's two positions. Shared by all workers; messages printed
// through it do not tear the line.
class BatchProgress {
public:
    BatchProgress(std::FILE* terminal, bool enabled, std::size_t files, std::size_t workers);

    void Started(std::size_t worker, const std::string& input);
    void MovedLayer(std::size_t worker, int position);
    void MovedTotal(std::size_t worker, int position);
    void Finished(std::size_t worker);
    // Prints one line to `out` (standard output or error) above the progress line.
    void Print(std::FILE* out, const std::string& line);
    void Close();

private:
    struct Slot {
        std::string input;
        int layer = 0;
        int total = 0;
        bool busy = false;
    };
    void Draw();  // with mutex_ held
    void Erase();

    std::FILE* terminal_;
    bool enabled_;
    std::size_t files_;
    std::size_t done_ = 0;
    std::vector<Slot> slots_;
    std::string shown_;
    std::mutex mutex_;
};

// What one worker's conversion sees: its progress goes to the batch line.
class WorkerLink : public WindowLink {
public:
    WorkerLink(BatchProgress& batch, std::size_t worker, bool forceBackground)
        : batch_(batch), worker_(worker), forceBackground_(forceBackground) {}

    void SetProgressBar1(int position) override { batch_.MovedLayer(worker_, position); }
    void SetProgressBar2(int position) override { batch_.MovedTotal(worker_, position); }
    bool CheckBox1Checked() const override { return forceBackground_; }

private:
    BatchProgress& batch_;
    std::size_t worker_;
    bool forceBackground_;
};

}  // namespace tessary
