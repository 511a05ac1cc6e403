// The settings in force: the package's defaults (its header and its Effect string) with the
// user's stored values over them. The rest of the program reads settings from the header and the
// strings only; these functions are the one place where the store and the panel meet them.
#pragma once

#include "package/records.h"
#include "platform/settings_store.h"
#include "settings/config_panel.h"
#include "settings/settings.h"

namespace gb {

// The package's defaults.
Settings DefaultSettings(const PackageHeader& header, const PackageStrings& strings);

// Makes `settings` the settings in force. A flag whose meaning does not change keeps its stored
// byte (a default of 5 stays 5 when the user's value is also on).
void ApplySettings(const Settings& settings, PackageHeader& header, PackageStrings& strings);

// Reads the user's values for the saver `strings.Title` over the defaults, repairs values the
// panel cannot produce (SanitizeSettings) and puts the result in force. A missing key leaves the
// defaults and creates nothing. On an error (an unreadable store, a value of the wrong type, an
// effect byte outside 1 to 116) the values read before it are in force and the error is returned
// for the caller's failure path.
// `inForce`, when given, receives the settings in force, also those the package has no field for.
Status ReadUserSettings(SettingsStore& store, PackageHeader& header, PackageStrings& strings,
                        Settings* inForce = nullptr);

// Writes every value as the panel shows it, under the saver's title: what closing the panel does.
Status WriteUserSettings(SettingsStore& store, std::string_view title, const ConfigPanel& panel);

// The package's say over the panel: pages its flags hide, the "Sound" page only when there is
// something to play, with one sound no shuffling or picking, and the "Website..." button only
// with a web address.
void ShowPackageInPanel(const PackageHeader& header, const PackageStrings& strings, ConfigPanel& panel);

}  // namespace gb
