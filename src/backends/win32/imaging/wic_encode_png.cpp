// PNG files written by the imaging component's encoder into memory.
#include <wincodec.h>

#include <cstring>

#include "backends/win32/imaging/com_objects.h"
#include "backends/win32/imaging/win32_imaging.h"

namespace gb {

namespace {

// Every failing step reports through this, naming the step with the system's text for its result
// code.
Error EncodeError(const char* step, HRESULT hr) { return Fail(std::string("cannot write PNG (") + step + ": " + HresultText(hr) + ")"); }

// The bytes a memory stream holds.
Result<std::vector<uint8_t>> StreamBytes(IStream* stream) {
  STATSTG stat{};
  // STATFLAG_NONAME: no name is asked for, so there is none to free afterwards.
  HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return EncodeError("stream size", hr);
  HGLOBAL memory = nullptr;
  // The stream was made on a global block of its own, so its bytes are read straight from that
  // block.
  if (FAILED(hr = GetHGlobalFromStream(stream, &memory))) return EncodeError("stream memory", hr);
  const void* bytes = GlobalLock(memory);
  if (bytes == nullptr) return Fail("cannot write PNG (stream memory)");
  // The block can be larger than what was written, so the stream's own size bounds the copy.
  std::vector<uint8_t> out(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
  return out;
}

}  // namespace

Result<std::vector<uint8_t>> EncodePng(ConstBitmapView picture, PngAlpha alpha) {
  // An empty picture is refused before COM or the imaging component is started.
  if (picture.width <= 0 || picture.height <= 0) return Fail("cannot write PNG of an empty picture");
  // Declared before every interface pointer below, so it outlives them all: locals are destroyed
  // in reverse order.
  ComScope com;
  if (!com.ok()) return Fail("cannot start COM for the imaging component");
  ComPtr<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory.OutVoid());
  if (FAILED(hr)) return EncodeError("imaging component", hr);

  // The view's pixels as a bitmap source; an opaque file ignores the fourth byte.
  const UINT stride = static_cast<UINT>(picture.pitch) * 4;
  ComPtr<IWICBitmap> source;
  // The source is described with the view's pitch, not its width. For example, width 100 and pitch
  // 128 give 512 bytes a row, or 5120 bytes for 10 rows.
  hr = factory->CreateBitmapFromMemory(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height),
                                       alpha == PngAlpha::kKeep ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat32bppBGR,
                                       stride, stride * static_cast<UINT>(picture.height),
                                       reinterpret_cast<BYTE*>(const_cast<Pixel*>(picture.pixels)), source.Out());
  if (FAILED(hr)) return EncodeError("source", hr);

  ComPtr<IStream> stream;
  // TRUE: the stream frees its block when released, so the bytes are copied out while `stream` is
  // still alive.
  if (FAILED(hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()))) return EncodeError("stream", hr);
  ComPtr<IWICBitmapEncoder> encoder;
  if (FAILED(hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out()))) return EncodeError("encoder", hr);
  if (FAILED(hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache))) return EncodeError("encoder", hr);
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> properties;
  // The property bag the encoder hands back must be passed to the frame's Initialize.
  if (FAILED(hr = encoder->CreateNewFrame(frame.Out(), properties.Out()))) return EncodeError("frame", hr);
  if (FAILED(hr = frame->Initialize(properties.get()))) return EncodeError("frame", hr);
  if (FAILED(hr = frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height)))) return EncodeError("size", hr);
  // An opaque picture is written as 24-bit, so the file carries no alpha channel.
  WICPixelFormatGUID format = alpha == PngAlpha::kKeep ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
  if (FAILED(hr = frame->SetPixelFormat(&format))) return EncodeError("pixel format", hr);
  // The encoder may have chosen another format than asked for: convert to whatever it took.
  ComPtr<IWICBitmapSource> converted;
  if (FAILED(hr = WICConvertBitmapSource(format, source.get(), converted.Out()))) return EncodeError("conversion", hr);
  if (FAILED(hr = frame->WriteSource(converted.get(), nullptr))) return EncodeError("pixels", hr);
  // The frame is committed before the encoder; if the frame's commit fails, the encoder's is not
  // tried.
  if (FAILED(hr = frame->Commit()) || FAILED(hr = encoder->Commit())) return EncodeError("commit", hr);
  return StreamBytes(stream.get());
}

Status WritePng(const std::filesystem::path& path, ConstBitmapView picture, PngAlpha alpha) {
  std::vector<uint8_t> bytes;
  // The whole file is built in memory first, so a failed encode leaves the path untouched.
  GB_TRY_ASSIGN(bytes, EncodePng(picture, alpha));
  return WriteFileBytes(path, bytes);
}

}  // namespace gb
