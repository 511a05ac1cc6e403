/*
 * Reads the [idle] table of the TOML settings with toml++. A syntax error becomes a message with
 * the origin and the line. An empty text, or one without an [idle] table, gives the defaults. Each
 * known key has its own reader that checks type and range. The readers run in order and the first
 * bad key ends parsing; keys left out keep IdleSettings' defaults, and other keys are ignored.
 */
#include "app/idle_settings.h"

#include <sstream>
#include <toml++/toml.h>

#include "base/path_text.h"
#include "platform/settings_file.h"

namespace gb {

namespace {

Error KeyError(const std::string& origin, std::string_view key, std::string_view what) {
  return Fail(origin + ": [idle] " + std::string(key) + " " + std::string(what));
}

Status ReadSaver(const toml::table& idle, const std::string& origin, IdleSettings& out) {
  const toml::node* node = idle.get("saver");
  if (!node) return {};
  // A key that is present but of the wrong type is an error, not a silent default.
  if (!node->is_string()) return KeyError(origin, "saver", "must be a text (the saver's path)");
  out.saver = node->as_string()->get();
  return {};
}

Status ReadMinutes(const toml::table& idle, const std::string& origin, IdleSettings& out) {
  const toml::node* node = idle.get("minutes");
  if (!node) return {};
  if (!node->is_integer()) return KeyError(origin, "minutes", "must be a whole number");
  int64_t minutes = node->as_integer()->get();
  // The range check runs on the 64-bit value before narrowing, so a huge number is refused rather
  // than wrapped. The largest, 1440 minutes, gives 86400000 ms, which fits in uint32_t.
  if (minutes < 1 || minutes > kIdleMaxMinutes)
    return KeyError(origin, "minutes", "must be between 1 and " + std::to_string(kIdleMaxMinutes));
  out.timeoutMilliseconds = static_cast<uint32_t>(minutes) * 60'000u;
  return {};
}

Status ReadEnabled(const toml::table& idle, const std::string& origin, IdleSettings& out) {
  const toml::node* node = idle.get("enabled");
  if (!node) return {};
  if (!node->is_boolean()) return KeyError(origin, "enabled", "must be true or false");
  out.enabled = node->as_boolean()->get();
  return {};
}

}  // namespace

Result<IdleSettings> ParseIdleSettings(std::string_view text, const std::string& origin) {
  toml::table root;
  try {
    root = toml::parse(text, origin);
  } catch (const toml::parse_error& e) {
    std::ostringstream message;
    message << origin << ": " << e.description() << " (line " << e.source().begin.line << ")";
    return Fail(message.str());
  }
  IdleSettings settings;
  const toml::node* node = root.get("idle");
  if (!node) return settings;
  // A key named idle that is not a table, such as idle = 3, is refused rather than treated as
  // absent.
  if (!node->is_table()) return Fail(origin + ": \"idle\" is not a table");
  const toml::table& idle = *node->as_table();
  GB_TRY(ReadSaver(idle, origin, settings));
  GB_TRY(ReadMinutes(idle, origin, settings));
  GB_TRY(ReadEnabled(idle, origin, settings));
  return settings;
}

Result<IdleSettings> ReadIdleSettings(const std::filesystem::path& file) {
  Result<std::optional<std::string>> text = ReadSettingsFile(file);
  if (!text) return text.error();
  // An empty optional from ReadSettingsFile means no file, which gives the defaults.
  if (!text->has_value()) return IdleSettings{};
  return ParseIdleSettings(**text, PathText(file));
}

}  // namespace gb
