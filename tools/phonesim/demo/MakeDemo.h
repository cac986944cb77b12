// Builds a demo phone directory for the phone simulator: phone.conf, root/
// (databases, media) and storage.img, shaped like a real phone of the given
// profile.
#pragma once

#include <string>

namespace phonesim {

// Writes a demo phone into `dir` (created if missing). `profile` is one of
// samsung-4.4, generic-6.0, xiaomi-10, generic-13. On failure returns false
// and, if `error` is not null, stores a readable reason there.
bool makeDemoPhone(const std::string& dir, const std::string& profile, std::string* error);

}  // namespace phonesim
