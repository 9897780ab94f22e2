#pragma once

#include "conversion_link.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace tessary {

// One terminal line for a whole batch: the overall position, files done, and the file being
// converted. Each file counts by its input size, and within a file by rows decoded, then layers
// written, so the figure never goes back. The line fits the terminal (a long name is
// shortened in the middle), is redrawn in place, and is erased at the end. Shared by all
// workers; lines printed through it do not tear it.
class BatchProgress {
public:
    // `sizes`: each input's size in bytes (0 where unknown, as for a pipe).
    BatchProgress(std::FILE* terminal, bool enabled, const std::vector<std::uint64_t>& sizes);

    void Started(std::size_t worker, std::size_t file, const std::string& name);
    void Decoded(std::size_t worker, int position);  // rows decoded, 0 to 100
    void Written(std::size_t worker, int position);  // layers written, 0 to 100
    void Finished(std::size_t worker);
    // Prints one line to `out` (standard output or error) above the progress line.
    void Print(std::FILE* out, const std::string& line);
    void Close();

    // The line for `columns` columns: "[####      ]  42%  3/10  name"
    static std::string Line(double overall, std::size_t done, std::size_t files, const std::string& name, std::size_t columns);
    // What takes the line `shown` off the terminal: an erase sequence, or where the terminal
    // would print one as text (an old Windows console), spaces over it.
    static std::string Clearing(const std::string& shown, bool escapes);

private:
    struct Slot {
        std::size_t file = 0;
        std::string name;
        double share = 0;  // of the file done, 0 to 1
        bool busy = false;
    };
    Slot& SlotOf(std::size_t worker);
    void Draw();  // with mutex_ held
    void Erase();

    std::FILE* terminal_;
    bool enabled_;
    bool escapes_;  // the terminal erases lines on an escape sequence
    std::vector<double> weights_;  // each file's part of the whole, summing to 1
    double finished_ = 0;          // the parts of the files done
    double shown_ = 0;             // the overall figure last drawn, which only grows
    std::size_t done_ = 0;
    std::vector<Slot> slots_;
    std::string line_;
    std::mutex mutex_;
};

// What one worker's conversion sees: rows decoded while loading, layers written while saving.
class WorkerLink : public ConversionLink {
public:
    WorkerLink(BatchProgress& batch, std::size_t worker, bool forceBackground)
        : batch_(batch), worker_(worker), forceBackground_(forceBackground) {}

    void ShowStepProgress(int position) override {
        if (!writing_) batch_.Decoded(worker_, position);
    }
    void ShowSaveProgress(int position) override {
        if (writing_) batch_.Written(worker_, position);
    }
    bool ForceBackground() const override { return forceBackground_; }
    void StartWriting(bool writing) { writing_ = writing; }

private:
    BatchProgress& batch_;
    std::size_t worker_;
    bool forceBackground_;
    bool writing_ = false;
};

}  // namespace tessary
