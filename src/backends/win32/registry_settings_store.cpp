/*
 * Maps settings to registry values under root_\parent_\<key> and back. Read opens the key for
 * querying, sizes one name buffer and one data buffer from the key's longest entries, and turns
 * each enumerated value into an integer, text or foreign value. Write converts every value to its
 * wide name, registry type and bytes first, then creates the key and stores the values one by one,
 * saving each previous value just before overwriting it. A failed store replays the saved values
 * newest first. Key owns whatever handle a registry call wrote through out() and closes it on
 * every return path.
 */
#include "backends/win32/registry_settings_store.h"

#include <cstring>
#include <vector>

#include "backends/win32/win32_text.h"

namespace gb {

namespace {

// Closes a registry key when it goes out of scope.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // A null handle means the open or create call failed or never ran, so there is nothing to close.
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// REG_DWORD and REG_SZ are missing because ToSettingValue handles them before it gets here; the
// result only names the type inside a foreign value.
const char* TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK: return "REG_LINK";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "a registry value of another type";
  }
}

// A REG_SZ's bytes as text: UTF-16 up to the first NUL (a value stored without its terminator
// counts whole). Text that is not valid UTF-16 is not ours: a foreign value.
SettingValue TextValue(const std::vector<BYTE>& data) {
  // An odd byte count loses its last byte: 7 bytes make 3 wide characters.
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
  if (size_t nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
  if (auto utf8 = WideToUtf8(text)) return *utf8;
  return ForeignSettingValue{"REG_SZ text that is not valid UTF-16"};
}

// A REG_DWORD must be exactly 4 bytes; its bits are read as signed, so stored 0xFFFFFFFF comes
// back as -1.
SettingValue ToSettingValue(DWORD type, const std::vector<BYTE>& data) {
  if (type == REG_DWORD) {
    if (data.size() != sizeof(DWORD)) return ForeignSettingValue{"REG_DWORD of " + std::to_string(data.size()) + " bytes"};
    int32_t value;
    std::memcpy(&value, data.data(), sizeof value);
    return value;
  }
  if (type == REG_SZ) return TextValue(data);
  return ForeignSettingValue{TypeName(type)};
}

// The message reads "cannot open HKEY_CURRENT_USER\<path>: <system text>", the wide path converted
// lossily so an error can always be reported.
Error RegistryError(const std::string& what, const std::wstring& path, LSTATUS status) {
  return Fail(what + " HKEY_CURRENT_USER\\" + Utf8FromWideLossy(path) + ": " + SystemErrorText(static_cast<DWORD>(status)));
}

// One value as stored, or its absence, to put back after a failed write.
struct Saved {
  std::wstring name;
  bool existed = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// The first query only learns the type and size; the second fetches the bytes into a buffer of
// that size. The value counts as existing only when that second read succeeds, and the final
// resize keeps just the bytes it returned.
Saved SaveValue(HKEY key, const std::wstring& name) {
  Saved saved{name, false, REG_NONE, {}};
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &saved.type, nullptr, &size) != ERROR_SUCCESS) return saved;
  saved.data.resize(size);
  saved.existed = RegQueryValueExW(key, name.c_str(), nullptr, &saved.type, saved.data.data(), &size) == ERROR_SUCCESS;
  saved.data.resize(size);
  return saved;
}

// Results are not checked: this runs only while a write is already failing.
void RestoreValue(HKEY key, const Saved& saved) {
  if (saved.existed) {
    RegSetValueExW(key, saved.name.c_str(), 0, saved.type, saved.data.data(), static_cast<DWORD>(saved.data.size()));
  } else {
    RegDeleteValueW(key, saved.name.c_str());
  }
}

// A value ready to store: its wide name, registry type and bytes.
struct Prepared {
  std::wstring name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Fails on a name or text that is not valid UTF-8, and on any variant other than int32_t or
// string.
Result<Prepared> Prepare(const NamedSettingValue& v) {
  auto name = Utf8ToWide(v.name);
  if (!name) return Fail("the value name \"" + v.name + "\" is not valid UTF-8");
  Prepared p{*name, REG_NONE, {}};
  if (const int32_t* number = std::get_if<int32_t>(&v.value)) {
    p.type = REG_DWORD;
    p.data.resize(sizeof(DWORD));
    std::memcpy(p.data.data(), number, sizeof(DWORD));
  } else if (const std::string* text = std::get_if<std::string>(&v.value)) {
    auto wide = Utf8ToWide(*text);
    if (!wide) return Fail("the text of \"" + v.name + "\" is not valid UTF-8");
    p.type = REG_SZ;
    // "ab" becomes 3 wide characters, 6 bytes, the NUL stored as part of the REG_SZ.
    p.data.resize((wide->size() + 1) * sizeof(wchar_t));  // with the terminating NUL
    std::memcpy(p.data.data(), wide->c_str(), p.data.size());
  } else {
    return Fail("\"" + v.name + "\" holds a value of a type the registry store does not write");
  }
  return p;
}

}  // namespace

// With parent_ "A\B" and key "T" the path is "A\B\T"; the key name is not escaped, so a backslash
// in it adds a level.
Result<std::wstring> RegistrySettingsStore::KeyPath(std::string_view key) const {
  auto title = Utf8ToWide(key);
  if (!title) return Fail("the title is not valid UTF-8");
  return parent_ + L"\\" + *title;
}

std::string RegistrySettingsStore::Location() const { return "HKEY_CURRENT_USER\\" + Utf8FromWideLossy(parent_); }

Result<std::optional<SettingValues>> RegistrySettingsStore::Read(std::string_view key) {
  std::wstring path;
  GB_TRY_ASSIGN(path, KeyPath(key));
  Key k;
  LSTATUS opened = RegOpenKeyExW(root_, path.c_str(), 0, KEY_QUERY_VALUE, k.out());
  // A missing key is no error: it reads as no stored settings (an empty optional), unlike an empty
  // key, which gives an empty list.
  if (opened == ERROR_FILE_NOT_FOUND || opened == ERROR_PATH_NOT_FOUND) return std::optional<SettingValues>();
  if (opened != ERROR_SUCCESS) return RegistryError("cannot open", path, opened);

  DWORD count = 0, longestName = 0, longestData = 0;
  LSTATUS info = RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                                  &longestData, nullptr, nullptr);
  if (info != ERROR_SUCCESS) return RegistryError("cannot read", path, info);
  SettingValues values;
  // The longest name size leaves out the terminator, so one more character is needed; both buffers
  // serve every value in turn.
  std::wstring name(longestName + 1, L'\0');
  std::vector<BYTE> data(longestData);
  for (DWORD i = 0; i < count; ++i) {
    // RegEnumValueW changes both sizes on each call, so they are reset to the full buffer sizes
    // every time; nameSize comes back without the terminator.
    DWORD nameSize = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    LSTATUS got = RegEnumValueW(k.get(), i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
    if (got == ERROR_NO_MORE_ITEMS) break;  // another program removed values meanwhile
    if (got != ERROR_SUCCESS) return RegistryError("cannot read", path, got);
    auto valueName = WideToUtf8(std::wstring_view(name.data(), nameSize));
    if (!valueName) continue;  // not a name the program ever looks up
    // Only the first dataSize bytes belong to this value; the rest of the shared buffer may hold a
    // longer earlier one.
    values.push_back({*valueName, ToSettingValue(type, std::vector<BYTE>(data.begin(), data.begin() + dataSize))});
  }
  return std::optional<SettingValues>(std::move(values));
}

Status RegistrySettingsStore::Write(std::string_view key, const SettingValues& values) {
  std::wstring path;
  GB_TRY_ASSIGN(path, KeyPath(key));
  std::vector<Prepared> prepared;
  // Every value is converted before the key is even created, so a bad name or text fails with the
  // registry untouched.
  for (const NamedSettingValue& v : values) {
    Prepared p;
    GB_TRY_ASSIGN(p, Prepare(v));
    prepared.push_back(std::move(p));
  }
  Key k;
  LSTATUS made = RegCreateKeyExW(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                 nullptr, k.out(), nullptr);
  if (made != ERROR_SUCCESS) return RegistryError("cannot create", path, made);
  std::vector<Saved> before;
  for (const Prepared& p : prepared) {
    // The old value is saved before the store, so the one that fails is restored too, along with
    // all earlier ones.
    before.push_back(SaveValue(k.get(), p.name));
    LSTATUS set = RegSetValueExW(k.get(), p.name.c_str(), 0, p.type, p.data.data(), static_cast<DWORD>(p.data.size()));
    if (set != ERROR_SUCCESS) {
      // Restored newest first, so each name ends at the state it had before this write.
      for (auto it = before.rbegin(); it != before.rend(); ++it) RestoreValue(k.get(), *it);
      return RegistryError("cannot write \"" + Utf8FromWideLossy(p.name) + "\" under", path, set);
    }
  }
  return {};
}

}  // namespace gb
