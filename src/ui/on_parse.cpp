#include "ui/on_parse.h"

#include <string>
#include <utility>

#include "ui/globals.h"
#include "platform/http_fetch.h"
#include "platform/ui_runtime.h"
#include "job/track_address.h"
#include "ui/controls.h"

void OnParse() {
    // The page at the address in 编辑框1, as typed; every failure has become empty bytes by
    // now, hence an empty pageText.
    pageText = DecodePage(platform::HttpFetch(platform::GetControlText(编辑框1)));
    // The address goes to 编辑框2 after every click, with an empty id when a marker is missing.
    trackId = TrackIdOf(pageText);
    platform::SetControlText(编辑框2, AudioAddress(trackId));
}

// The window's media host is fixed; this file holds it (the local-site build replaces it).
std::string AudioAddress(const std::string& id) {
    return AudioAddress(id, QZLN_MEDIA_HOST);
}
