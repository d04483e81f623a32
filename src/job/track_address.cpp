#include "job/track_address.h"

#include <optional>
#include <utility>

#include "text/code_pages.h"
#include "text/text_ops.h"

namespace {

// The markers around the track id in the play page's script: s_str+" and .m4a"}];
constexpr char kLeftMarker[] = "s_str+\"";
constexpr char kRightMarker[] = ".m4a\"}];";

}  // namespace

std::string DecodePage(std::string bytes) {
    std::string text = BytesToText(std::move(bytes));
    std::string decoded = Utf8ToAnsi(text);
    std::string().swap(text);  // one copy fewer while the page is large
    return decoded;
}

std::string TrackIdOf(const std::string& pageText) {
    return TextBetween(pageText, kLeftMarker, kRightMarker, std::nullopt, true);
}

std::string AudioAddress(const std::string& id, const std::string& mediaHost) {
    return "http://" + mediaHost + "/mp3/" + id + ".mp3";
}
