#pragma once

#include "input_bytes.h"
#include "rla_options.h"

#include <string>

namespace tessary {

// Where a file's IDs come from when the user does not say, and why.
struct IdChannelChoice {
    IdChannelRequest Request;
    std::string Why;  // "" where the file offers no choice worth saying
};

// 3ds Max gives every object ID 0 unless the artist tags it, while a file that names its nodes
// gives each node its own ID: of a file with object IDs (O), node render IDs (I) and their names
// (D), the node IDs where they give more layers, else the object IDs. Both are counted by a
// census of the file, which keeps no pixels. Any other file, or a request the user made, is
// left as it is.
IdChannelChoice ChooseIdChannel(const InputBytes& file, const RlaOptions& options);

}  // namespace tessary
