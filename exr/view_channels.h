#pragma once

#include <map>
#include <string>
#include <vector>

namespace tessary {

enum class ChannelType { UInt, Half, Float };

// One channel of a flat part, as the file names it.
struct FileChannel {
    std::string Name;
    int Part = 0;
    std::string PartName;  // the part's name in a multi-part file, else ""
    std::string PartView;  // the view its part holds, where the part says, else ""
    ChannelType Type = ChannelType::Float;
};

// The channels of one view of a file, by the names they have without the view.
struct ViewChannels {
    std::vector<std::string> Views;  // every view the file names, the default first; none for a plain file
    std::string View;                // the one taken, "" for a plain file
    std::vector<std::string> Names;  // in the file's order
    std::map<std::string, FileChannel> ByName;
};

// The channels of view `wanted` ("" for the default: the first of `multiView`, else the first
// view a part names). A channel belongs to the view its part names, else to the view of its next
// to last name component (ViewLayer.Combined.left.R), else to the default view. In a part named
// after a Cryptomatte's rank group (`cryptomatte`NN, any of `cryptomattes`), a channel without
// a dot takes the part's name as its layer, as readers of multi-part files do.
// Raises EInvalidImage for a view the file does not have.
ViewChannels ChannelsOfView(const std::vector<FileChannel>& channels, const std::vector<std::string>& multiView,
                            const std::string& wanted, const std::vector<std::string>& cryptomattes);

}  // namespace tessary
