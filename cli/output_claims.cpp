#include "output_claims.h"

#include "file_identity.h"
#include "messages.h"
#include "standard_descriptors.h"

namespace tessary {

namespace {
// Standard output and inherited descriptors are nobody's file.
bool IsAFile(const std::string& output) { return DescriptorNamedBy(output, StandardOutput) < 0; }
}  // namespace

std::string SameFileRefusal(const std::string& input, const std::string& output) {
    if (!IsAFile(output) || input == "-" || !AreSameFile(input, output)) return "";
    return Quoted(input) + " and " + Quoted(output, true) + " are the same file";
}

OutputClaims::OutputClaims(const std::vector<std::string>& outputs) : outputs_(outputs), settled_(outputs.size(), false) {
    for (const std::string& output : outputs) keys_.push_back(IsAFile(output) ? OutputKey(output) : "");
}

std::string OutputClaims::Claim(std::size_t index, const std::string& input) {
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return settledBefore_ >= index; });
    if (keys_[index].empty()) return "";
    const auto [claim, fresh] = claimedBy_.emplace(keys_[index], input);
    return fresh ? "" : Quoted(outputs_[index], true) + " is already the output of " + Quoted(claim->second);
}

void OutputClaims::Settle(std::size_t index) {
    {
        const std::lock_guard lock(mutex_);
        settled_[index] = true;
        while (settledBefore_ < settled_.size() && settled_[settledBefore_]) ++settledBefore_;
    }
    turn_.notify_all();
}

}  // namespace tessary
