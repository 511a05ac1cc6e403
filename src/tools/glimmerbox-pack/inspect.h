// What a package holds, as JSON for other programs and as a summary for people. Both report what is
// stored: no settings, no random choices.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "package/reader.h"

namespace gb::pack {

// One object: "header" (every field by name; ExeSize the file's actual size), "strings" (the sixteen
// strings; Effect as an array of byte values), "items", "masks", "melodies" (every record field).
nlohmann::ordered_json PackageJson(const Package& pkg);

// A readable summary: layout, settings, strings and one line per payload.
std::string PackageSummary(const Package& pkg);

}  // namespace gb::pack
