// What to pack: a TOML manifest, or a folder of pictures, turned into package content. Pictures are
// not decoded here; a payload is its file's bytes and its extension.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "package/writer.h"

namespace gb::pack {

// Whether a payload is stored compressed.
enum class Compress { kNo, kYes, kAuto };

// The settings a saver gets when the manifest does not give them (and all a --from-dir saver gets):
// 5 seconds per picture in order, resized to fit the screen, every effect at middle speed, a black
// background, any mouse movement, button or key ends the saver.
PackageContent DefaultContent();
// An item's defaults: caption at the bottom centre, white with a shadow and no box, 16 points;
// the Stretch setting's size mode, no mask, no filter.
ItemRecord DefaultItemRecord();

// kAuto: compress unless the file's format is compressed already (JPEG, PNG, GIF, MP3, video...).
bool ShouldCompress(Compress mode, const std::filesystem::path& file);

// Reads a manifest; file names in it are relative to the manifest's folder. Every error names the
// manifest, the line and the field, or the file concerned.
Result<PackageContent> LoadManifest(const std::filesystem::path& manifest);

struct FolderOptions {
  std::string title;  // empty = the folder's name
  Compress compress = Compress::kAuto;
  std::filesystem::path preview;  // optional BMP for the preview
};

// Every picture of a folder (not its subfolders), in name order, with the default settings.
Result<PackageContent> ContentFromFolder(const std::filesystem::path& folder, const FolderOptions& options);

}  // namespace gb::pack
