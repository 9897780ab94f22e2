#include "id_channel_choice.h"

#include "counted.h"
#include "layer_names.h"
#include "rla_format.h"
#include "rla_header.h"
#include "rla_reader.h"

#include <algorithm>

namespace tessary {

namespace {

// The census passes show nothing: the decode that follows them reports its own progress.
class SilentLink : public ConversionLink {
public:
    void ShowStepProgress(int) override {}
    void ShowSaveProgress(int) override {}
    bool ForceBackground() const override { return false; }
};

struct LayerCount {
    std::size_t Layers = 0;
    bool Named = false;  // some layer has a name of the file's own
};

LayerCount CountLayers(const InputBytes& file, IdChannelRequest::Kind which) {
    RlaOptions census;
    census.IdRequest = {which};
    census.CensusOnly = true;
    census.KeepDepth = false;
    ConversionState state;
    RlaSource source;
    SilentLink link;
    RlaReader(file, census, link, state, source).DecodeImage();
    const bool named = std::any_of(state.LayerNames.begin(), state.LayerNames.end(), [](const std::string& name) { return !IsPlainLayerName(name); });
    return {state.ObjectIdList.size(), named};
}

bool Has(const RlaLayout& layout, const char* letter) {
    return std::any_of(layout.Channels.begin(), layout.Channels.end(), [&](const RlaChannel& c) { return c.OwnRecords && c.Name == letter; });
}

}  // namespace

IdChannelChoice ChooseIdChannel(const InputBytes& file, const RlaOptions& options) {
    using Kind = IdChannelRequest::Kind;
    IdChannelChoice choice{options.IdRequest, ""};
    if (options.IdRequest.Which != Kind::Automatic || file.Size() < rla_header::kSize) return choice;
    const HeaderVerdict verdict = ReadHeader(file.Data());
    const RlaLayout& layout = verdict.Layout;
    if (verdict.Which != HeaderVerdict::Kind::Layout || !layout.NodeNames || !Has(layout, "O") || !Has(layout, "I")) return choice;
    const LayerCount objects = CountLayers(file, Kind::Object), nodes = CountLayers(file, Kind::Node);
    if (nodes.Named && nodes.Layers > objects.Layers) {
        choice.Request = {Kind::Node};
        choice.Why = "node render IDs (I): the named nodes give " + Counted(nodes.Layers, "layer", "layers") + ", the object IDs " + Counted(objects.Layers, "layer", "layers");
    } else {
        choice.Request = {Kind::Object};
        choice.Why = "object IDs (O): they give " + Counted(objects.Layers, "layer", "layers") + ", the " + (nodes.Named ? "named " : "") + "node IDs " +
                     Counted(nodes.Layers, "layer", "layers");
    }
    return choice;
}

}  // namespace tessary
