#include "view_channels.h"

#include "cryptomatte_channels.h"
#include "image_limits.h"

#include <algorithm>

namespace tessary {

namespace {

bool Holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Quoted(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "'" : ", '") + name + "'";
    return text;
}

// The channel's name in its layer: a bare channel of a rank group's part is that group's.
std::string LayerQualified(const FileChannel& channel, const std::vector<std::string>& cryptomattes) {
    if (channel.PartName.empty() || channel.Name.find('.') != std::string::npos) return channel.Name;
    for (const std::string& cryptomatte : cryptomattes)
        if (IsRankGroup(channel.PartName, cryptomatte)) return channel.PartName + "." + channel.Name;
    return channel.Name;
}

// The view a channel name carries as its next to last component, and the name without it; the
// view is "" where that component names none of `views`.
std::pair<std::string, std::string> SplitView(const std::string& name, const std::vector<std::string>& views) {
    const std::size_t last = name.rfind('.');
    if (last == std::string::npos || last == 0) return {"", name};
    const std::size_t before = name.rfind('.', last - 1);
    const std::size_t start = before == std::string::npos ? 0 : before + 1;
    const std::string view = name.substr(start, last - start);
    if (!Holds(views, view)) return {"", name};
    return {view, name.substr(0, start) + name.substr(last + 1)};
}

}  // namespace

ViewChannels ChannelsOfView(const std::vector<FileChannel>& channels, const std::vector<std::string>& multiView,
                            const std::string& wanted, const std::vector<std::string>& cryptomattes) {
    ViewChannels result;
    result.Views = multiView;
    for (const FileChannel& channel : channels)
        if (!channel.PartView.empty() && !Holds(result.Views, channel.PartView)) result.Views.push_back(channel.PartView);
    if (!wanted.empty() && !Holds(result.Views, wanted))
        throw EInvalidImage("no view named '" + wanted + "'" +
                            (result.Views.empty() ? std::string(": the file holds one view") : " (the file has " + Quoted(result.Views) + ")"));
    result.View = !wanted.empty() ? wanted : result.Views.empty() ? "" : result.Views.front();
    for (const FileChannel& channel : channels) {
        auto [view, name] = SplitView(LayerQualified(channel, cryptomattes), result.Views);
        if (!channel.PartView.empty()) view = channel.PartView;
        if (view.empty()) view = result.Views.empty() ? "" : result.Views.front();
        if (view != result.View || !result.ByName.emplace(name, channel).second) continue;
        result.Names.push_back(name);
    }
    return result;
}

}  // namespace tessary
