// From a play page to the audio address, for both front ends: the window's OnParse and the
// terminal program call these with their own inputs (the host among them).
#pragma once

#include <string>

// The page bytes up to their first zero byte, decoded from UTF-8 into code page 936.
std::string DecodePage(std::string bytes);

// The track id between the markers of the page's script; empty when a marker is missing.
std::string TrackIdOf(const std::string& pageText);

// "http://" + media host + "/mp3/" + id + ".mp3", by plain concatenation.
std::string AudioAddress(const std::string& id, const std::string& mediaHost);
