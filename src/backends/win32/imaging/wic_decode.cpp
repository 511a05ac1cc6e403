// Pictures through the Windows Imaging Component. The system's decoder does the decompressing; the
// rules our Linux decoders follow are applied here on top, from the file's own bytes so that they
// do not depend on which metadata a system's decoder exposes: a GIF's first frame is placed on its
// logical screen, a photograph's orientation is applied.
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codec/decode_limits.h"
#include "codec/orientation.h"
#include "backends/win32/imaging/com_objects.h"
#include "backends/win32/imaging/win32_imaging.h"

namespace gb {

namespace {

using namespace std::string_view_literals;

struct FormatInfo {
  const char* name;
  const GUID* container;  // nullptr: chosen by content
};

FormatInfo Info(WicFormat format) {
  switch (format) {
    case WicFormat::kJpeg: return {"JPEG", &GUID_ContainerFormatJpeg};
    case WicFormat::kPng: return {"PNG", &GUID_ContainerFormatPng};
    case WicFormat::kGif: return {"GIF", &GUID_ContainerFormatGif};
    case WicFormat::kTiff: return {"TIFF", &GUID_ContainerFormatTiff};
    case WicFormat::kBmp: return {"BMP", &GUID_ContainerFormatBmp};
    case WicFormat::kIco: return {"icon", &GUID_ContainerFormatIco};
    case WicFormat::kWebp: return {"WebP", &GUID_ContainerFormatWebp};
    case WicFormat::kHeif: return {"HEIF", &GUID_ContainerFormatHeif};
    case WicFormat::kAny: break;
  }
  return {"picture", nullptr};
}

Error WicError(const char* format, const char* step, HRESULT hr) {
  if (std::string_view(step) == "decoder" && (hr == WINCODEC_ERR_COMPONENTNOTFOUND || hr == REGDB_E_CLASSNOTREG)) {
    return Fail(std::string("this system has no ") + format + " decoder");
  }
  return Fail(std::string("damaged ") + format + " file (" + step + ": " + HresultText(hr) + ")");
}

uint32_t U16le(Bytes d, size_t at) { return d[at] | uint32_t{d[at + 1]} << 8; }

// Where a GIF's first image sits on its logical screen, read from the file: the header and colour
// table, then extension blocks up to the first image descriptor.
struct GifLayout {
  int64_t screenWidth = 0, screenHeight = 0;
  int64_t left = 0, top = 0;
};

Result<GifLayout> ReadGifLayout(Bytes d) {
  if (d.size() < 13) return Fail("damaged GIF file: no header");
  GifLayout layout{U16le(d, 6), U16le(d, 8)};
  size_t at = 13;
  if (d[10] & 0x80) at += size_t{3} << ((d[10] & 7) + 1);
  while (at < d.size()) {
    if (d[at] == 0x2C) {
      if (d.size() - at < 10) break;
      layout.left = U16le(d, at + 1), layout.top = U16le(d, at + 3);
      return layout;
    }
    if (d[at] != 0x21 || d.size() - at < 2) break;
    at += 2;  // introducer and label, then sub-blocks up to an empty one
    while (at < d.size() && d[at] != 0) at += size_t{d[at]} + 1;
    ++at;
  }
  return Fail("GIF file holds no image");
}

// The orientation a JPEG's EXIF block records: the first APP1 segment that is one.
int JpegOrientation(Bytes d) {
  size_t at = 2;
  while (d.size() >= at + 4 && d[at] == 0xFF) {
    const uint8_t marker = d[at + 1];
    if (marker == 0xDA || marker == 0xD9) break;  // pixels start: no more headers
    const size_t length = size_t{d[at + 2]} << 8 | d[at + 3];  // big-endian, itself included
    if (length < 2 || d.size() - at - 2 < length) break;
    const Bytes segment = d.subspan(at + 4, length - 2);
    if (marker == 0xE1 && HasSignature(segment, 0, "Exif\0\0"sv)) return ExifOrientation(segment);
    at += 2 + length;
  }
  return kOrientationNormal;
}

// The orientation tag of a TIFF file's first directory. ExifOrientation reads the same directory
// inside an EXIF block, so the directory is copied into a small one.
int TiffOrientation(Bytes d) {
  if (d.size() < 8 || !(HasSignature(d, 0, "II*\0"sv) || HasSignature(d, 0, "MM\0*"sv))) return kOrientationNormal;
  const bool big = d[0] == 'M';
  auto u16 = [&](size_t at) { return big ? uint32_t{d[at]} << 8 | d[at + 1] : U16le(d, at); };
  auto u32 = [&](size_t at) { return big ? u16(at) << 16 | u16(at + 2) : u16(at + 2) << 16 | u16(at); };
  const size_t directory = u32(4);
  if (directory > d.size() || d.size() - directory < 2) return kOrientationNormal;
  const size_t entries = std::min<size_t>(u16(directory), (d.size() - directory - 2) / 12);
  std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
  exif.insert(exif.end(), d.begin(), d.begin() + 4);
  exif.insert(exif.end(), big ? std::initializer_list<uint8_t>{0, 0, 0, 8} : std::initializer_list<uint8_t>{8, 0, 0, 0});
  exif.push_back(d[directory]), exif.push_back(d[directory + 1]);
  exif.insert(exif.end(), d.begin() + directory + 2, d.begin() + directory + 2 + entries * 12);
  return ExifOrientation(exif);
}

// Floating-point pixels: the system's converters take them for linear light and encode them for
// the screen, where our Linux decoder maps 0..1 straight onto 0..255. Read as floats and mapped
// here, the same file gives the same picture.
bool IsFloat(const WICPixelFormatGUID& f) {
  for (const GUID* g : {&GUID_WICPixelFormat16bppGrayHalf, &GUID_WICPixelFormat32bppGrayFloat, &GUID_WICPixelFormat48bppRGBHalf,
                        &GUID_WICPixelFormat64bppRGBHalf, &GUID_WICPixelFormat64bppRGBAHalf, &GUID_WICPixelFormat96bppRGBFloat,
                        &GUID_WICPixelFormat128bppRGBFloat, &GUID_WICPixelFormat128bppRGBAFloat, &GUID_WICPixelFormat128bppPRGBAFloat}) {
    if (IsEqualGUID(f, *g)) return true;
  }
  return false;
}

uint32_t ToByte(float v) { return v == v ? static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0 + 0.5) : 0; }

// The pixels as 32-bit BGRA; false when the system has no converter for float pixels.
bool CopyFloatPixels(IWICBitmapSource* frame, Bitmap32& picture) {
  ComPtr<IWICBitmapSource> floats;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat128bppRGBAFloat, frame, floats.Out()))) return false;
  const auto width = static_cast<UINT>(picture.width());
  std::vector<float> row(size_t{width} * 4);
  for (int32_t y = 0; y < picture.height(); ++y) {
    const WICRect line{0, y, picture.width(), 1};
    if (FAILED(floats->CopyPixels(&line, width * 16, width * 16, reinterpret_cast<BYTE*>(row.data())))) return false;
    Pixel* out = picture.Row(y);
    for (UINT x = 0; x < width; ++x) {
      const float* p = &row[size_t{x} * 4];
      out[x] = ToByte(p[3]) << 24 | ToByte(p[0]) << 16 | ToByte(p[1]) << 8 | ToByte(p[2]);
    }
  }
  return true;
}

// Every fully transparent pixel becomes transparent black, as our own decoders leave them.
void ClearTransparent(Bitmap32& picture) {
  for (int32_t y = 0; y < picture.height(); ++y) {
    Pixel* row = picture.Row(y);
    for (int32_t x = 0; x < picture.width(); ++x) {
      if ((row[x] >> 24) == 0) row[x] = 0;
    }
  }
}

// The first GIF frame at its offset on a screen of transparent black; parts outside are cut.
Result<Bitmap32> OnGifScreen(Bitmap32 frame, Bytes data, const DecodeOptions& options) {
  GifLayout layout;
  GB_TRY_ASSIGN(layout, ReadGifLayout(data));
  const int64_t width = layout.screenWidth > 0 ? layout.screenWidth : layout.left + frame.width();
  const int64_t height = layout.screenHeight > 0 ? layout.screenHeight : layout.top + frame.height();
  if (layout.left == 0 && layout.top == 0 && width == frame.width() && height == frame.height()) return frame;
  GB_TRY(CheckPicture("GIF", width, height, int64_t{frame.width()} * frame.height() * 4, options));
  Bitmap32 screen;
  GB_TRY_ASSIGN(screen, Bitmap32::Create(static_cast<int32_t>(width), static_cast<int32_t>(height)));
  const int64_t visible = std::clamp<int64_t>(width - layout.left, 0, frame.width());
  for (int32_t y = 0; y < frame.height() && layout.top + y < height && visible > 0; ++y) {
    std::memcpy(screen.Row(static_cast<int32_t>(layout.top + y)) + layout.left, frame.Row(y), static_cast<size_t>(visible) * 4);
  }
  return screen;
}

// The first frame of a file held in memory, with what keeps it readable.
struct WicFrame {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
};

Result<WicFrame> OpenFirstFrame(Bytes data, const FormatInfo& info) {
  WicFrame f;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                f.factory.OutVoid());
  if (FAILED(hr)) return Fail("the imaging component is missing (" + HresultText(hr) + ")");
  if (FAILED(hr = f.factory->CreateStream(f.stream.Out()))) return WicError(info.name, "stream", hr);
  if (FAILED(hr = f.stream->InitializeFromMemory(const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size())))) {
    return WicError(info.name, "stream", hr);
  }
  if (info.container != nullptr) {
    if (FAILED(hr = f.factory->CreateDecoder(*info.container, nullptr, f.decoder.Out()))) return WicError(info.name, "decoder", hr);
    hr = f.decoder->Initialize(f.stream.get(), WICDecodeMetadataCacheOnDemand);
  } else {
    hr = f.factory->CreateDecoderFromStream(f.stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, f.decoder.Out());
  }
  if (FAILED(hr)) return WicError(info.name, "header", hr);
  if (FAILED(hr = f.decoder->GetFrame(0, f.frame.Out()))) return WicError(info.name, "first frame", hr);
  return f;
}

// The frame's pixels into a picture of its size, as straight BGRA.
Status CopyFrame(IWICBitmapFrameDecode* frame, Bitmap32& picture, const FormatInfo& info) {
  WICPixelFormatGUID stored{};
  if (SUCCEEDED(frame->GetPixelFormat(&stored)) && IsFloat(stored) && CopyFloatPixels(frame, picture)) return {};
  ComPtr<IWICBitmapSource> bgra;
  HRESULT hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, bgra.Out());
  if (FAILED(hr)) return WicError(info.name, "pixel format", hr);
  const auto stride = static_cast<UINT>(picture.width()) * 4;
  hr = bgra->CopyPixels(nullptr, stride, stride * static_cast<UINT>(picture.height()), reinterpret_cast<BYTE*>(picture.data()));
  if (FAILED(hr)) return WicError(info.name, "pixels", hr);
  return {};
}

}  // namespace

Result<Bitmap32> DecodeWic(Bytes data, WicFormat format, const DecodeOptions& options) {
  const FormatInfo info = Info(format);
  if (data.empty()) return Fail("empty file");
  if (data.size() > UINT32_MAX) return Fail(std::string(info.name) + " file is too large");
  ComScope com;
  if (!com.ok()) return Fail("cannot start COM for the imaging component");
  WicFrame opened;
  GB_TRY_ASSIGN(opened, OpenFirstFrame(data, info));
  UINT width = 0, height = 0;
  if (HRESULT hr = opened.frame->GetSize(&width, &height); FAILED(hr)) return WicError(info.name, "size", hr);

  const int orientation = format == WicFormat::kJpeg ? JpegOrientation(data)
                          : format == WicFormat::kTiff ? TiffOrientation(data)
                                                       : kOrientationNormal;
  // The system decoder holds the whole frame while it converts; a turned photograph needs a copy.
  const int64_t pixelBytes = int64_t{width} * height * 4;
  GB_TRY(CheckPicture(info.name, width, height, pixelBytes + (SwapsSides(orientation) ? pixelBytes : 0), options));
  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(static_cast<int32_t>(width), static_cast<int32_t>(height)));
  GB_TRY(CopyFrame(opened.frame.get(), picture, info));

  switch (format) {
    case WicFormat::kGif:
      ClearTransparent(picture);
      return OnGifScreen(std::move(picture), data, options);
    case WicFormat::kIco: ClearTransparent(picture); break;
    default: break;
  }
  return ApplyOrientation(std::move(picture), orientation);
}

}  // namespace gb
