#pragma once

#include "control.h"

#include <atomic>
#include <string>

namespace tessary::widgets {

// A bar showing how far a command has come.
class TProgressBar : public TControl {
public:
    TProgressBar(std::string name, NativeWidget parent);
    int Position() const;
    // May be called from a command's work; the window shows it without the work waiting.
    void SetPosition(int position);
    bool SetProperty(const Property& property) override;

private:
    std::atomic<int> requested_{0};  // the last position asked for, from whichever thread
};

}  // namespace tessary::widgets
