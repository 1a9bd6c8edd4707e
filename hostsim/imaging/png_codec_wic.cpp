// PNG through the Windows imaging component (COM), which Windows and Wine both provide: there is
// no libpng for the Windows cross compilers. Pixels cross as 32-bit BGRA, the format every
// version of the component converts to, and are swapped to RGBA here.
#include "hostsim/imaging/png_codec.h"

#include <windows.h>
#include <wincodec.h>

#include <utility>

namespace HostSim {
namespace {

// COM for the calling thread, for the length of one call.
class ComScope {
 public:
  // The HRESULT is kept, so the destructor can match only the initialisations that succeeded.
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    // Success includes S_FALSE, for a thread already in this model, which also needs
    // CoUninitialize; RPC_E_CHANGED_MODE does not.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // RPC_E_CHANGED_MODE: the thread already has COM in the other model, which serves as well.
  bool Ready() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// Releases the interface it holds.
template <typename Interface>
class ComPointer {
 public:
  ComPointer() = default;
  ~ComPointer() {
    if (pointer_) pointer_->Release();
  }
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  // Out passes the slot to a creating call without releasing what it already holds; each
  // ComPointer here is filled once.
  Interface** Out() { return &pointer_; }
  Interface* operator->() const { return pointer_; }
  Interface* Get() const { return pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

// Creates the in-process imaging factory; on failure the factory stays null and false is returned.
bool Factory(ComPointer<IWICImagingFactory>& factory) {
  return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory.Out())));
}

// Swaps bytes 0 and 2 of each whole 4-byte pixel, which turns BGRA into RGBA and back. A trailing
// partial pixel is left unchanged.
void SwapRedAndBlue(std::vector<uint8_t>& pixels) {
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

// The && chain stops at the first failure, so no call goes through a null interface, and any
// failure counts as no transparency.
bool FormatHasAlpha(IWICImagingFactory* factory, const WICPixelFormatGUID& format) {
  ComPointer<IWICComponentInfo> component;
  ComPointer<IWICPixelFormatInfo2> info;
  BOOL transparency = FALSE;
  return SUCCEEDED(factory->CreateComponentInfo(format, component.Out())) &&
         SUCCEEDED(component->QueryInterface(IID_IWICPixelFormatInfo2, reinterpret_cast<void**>(info.Out()))) &&
         SUCCEEDED(info->SupportsTransparency(&transparency)) && transparency;
}

}  // namespace

bool PngCodecAvailable() {
  // Availability is tested by actually creating a PNG decoder. com is declared first, so the
  // interfaces are released before CoUninitialize.
  ComScope com;
  ComPointer<IWICImagingFactory> factory;
  ComPointer<IWICBitmapDecoder> decoder;
  return com.Ready() && Factory(factory) &&
         SUCCEEDED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.Out()));
}

bool DecodePng(const uint8_t* data, size_t size, RgbaImage& image, std::string& error) {
  // This default message covers every later COM failure; success clears it.
  error = "not a readable PNG file";
  // MAXDWORD is the bound because the stream takes its size as a DWORD.
  if (!data || size == 0 || size > MAXDWORD) return false;
  // Declaring com before the ComPointers makes them destroyed first, so every interface is
  // released while COM is still initialised.
  ComScope com;
  ComPointer<IWICImagingFactory> factory;
  if (!com.Ready() || !Factory(factory)) {
    error = "the imaging component is not available";
    return false;
  }
  ComPointer<IWICStream> stream;
  ComPointer<IWICBitmapDecoder> decoder;
  ComPointer<IWICBitmapFrameDecode> frame;
  // The stream wraps the caller's buffer for the length of this call; the const_cast only matches
  // the API's non-const parameter.
  if (FAILED(factory->CreateStream(stream.Out())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) ||
      FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.Out())) ||
      FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)) ||
      FAILED(decoder->GetFrame(0, frame.Out())))
    return false;
  UINT width = 0, height = 0;
  WICPixelFormatGUID format{};
  if (FAILED(frame->GetSize(&width, &height)) || FAILED(frame->GetPixelFormat(&format))) return false;
  // The size is checked before conversion and allocation, so an oversized frame costs no pixel
  // memory.
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
    error = "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels refused";
    return false;
  }
  ComPointer<IWICBitmapSource> converted;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), converted.Out()))) return false;
  // At most 4096 x 4096 x 4 bytes, so the stride and the buffer size both fit in UINT.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  if (FAILED(converted->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data()))) return false;
  SwapRedAndBlue(pixels);
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  // Alpha is judged from the file's own pixel format, since the converted BGRA always has an alpha
  // channel.
  image.hasAlpha = FormatHasAlpha(factory.Get(), format);
  image.rgba = std::move(pixels);
  error.clear();
  return true;
}

bool EncodePng(const RgbaImage& image, std::vector<uint8_t>& file, std::string& error) {
  error = "the imaging component could not write the PNG file";
  // The kMaxImageSide bound also keeps width x 4 and the buffer size within UINT for the casts
  // below.
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    error = "no pixels to write";
    return false;
  }
  ComScope com;
  ComPointer<IWICImagingFactory> factory;
  if (!com.Ready() || !Factory(factory)) return false;
  ComPointer<IStream> memory;
  ComPointer<IWICBitmapEncoder> encoder;
  ComPointer<IWICBitmapFrameEncode> frame;
  // The memory stream grows as the encoder writes, and TRUE frees its memory when the stream is
  // released.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.Out())) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out())) ||
      FAILED(encoder->Initialize(memory.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.Out(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height))))
    return false;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // SetPixelFormat may substitute the nearest format the encoder supports. Anything other than
  // BGRA would misread the buffer, so it is refused.
  if (FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) return false;
  // The swap works on a copy, so the caller's image stays RGBA.
  std::vector<uint8_t> bgra = image.rgba;
  SwapRedAndBlue(bgra);
  if (FAILED(frame->WritePixels(static_cast<UINT>(image.height), static_cast<UINT>(image.width) * 4,
                                static_cast<UINT>(bgra.size()), bgra.data())) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit()))
    return false;
  // The stream's position is the end of what the encoder wrote.
  ULARGE_INTEGER end{};
  LARGE_INTEGER zero{};
  // Seeking by zero from the current position yields the written length. An empty result, or one
  // above 1 GiB (1u << 30), fails before any allocation.
  if (FAILED(memory->Seek(zero, STREAM_SEEK_CUR, &end)) || end.QuadPart == 0 || end.QuadPart > (1u << 30)) return false;
  file.assign(static_cast<size_t>(end.QuadPart), 0);
  ULONG read = 0;
  // The stream is rewound to its start and read in one call. A short read clears the output.
  if (FAILED(memory->Seek(zero, STREAM_SEEK_SET, nullptr)) ||
      FAILED(memory->Read(file.data(), static_cast<ULONG>(file.size()), &read)) || read != file.size()) {
    file.clear();
    return false;
  }
  error.clear();
  return true;
}

}  // namespace HostSim
