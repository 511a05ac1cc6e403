// A path as UTF-8 text, for messages and for the places that hand a path on as a string. On
// systems whose paths are bytes this is the bytes as they are.
#pragma once

#include <filesystem>
#include <string>

namespace gb {

inline std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace gb
