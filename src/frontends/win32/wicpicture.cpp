// Decoding pictures with the Windows Imaging Component.
#include "wicpicture.h"

#include "picture/picturefault.h"
#include "widetext.h"

#include <windows.h>
#include <wincodec.h>

namespace {

// The largest files the player reads, as on every system.
constexpr uint64_t kMaxJpegBytes = 256u * 1024 * 1024;
constexpr uint64_t kMaxBmpBytes = 512u * 1024 * 1024;

// Releases a COM interface when it goes out of scope.
template <class T> class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p != nullptr)
            p->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T** Put() { return &p; }
    T* operator->() const { return p; }
    T* Get() const { return p; }

private:
    T* p = nullptr;
};

bool ReadWholeFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok =
        GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<uint64_t>(size.QuadPart) <= limit;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            DWORD got = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
            ok = ReadFile(file, bytes.data() + done, chunk, &got, nullptr) && got > 0;
            done += got;
        }
    }
    CloseHandle(file);
    return ok;
}

} // namespace

std::optional<GamePicture> ReadWicPicture(const std::string& path, PictureFormat format) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, format == PictureFormat::Bmp ? kMaxBmpBytes : kMaxJpegBytes, bytes))
        return std::nullopt;
    return DecodeWicPicture(bytes, format);
}

std::optional<GamePicture> DecodeWicPicture(const std::vector<uint8_t>& bytes, PictureFormat format) {
    if (bytes.empty() || bytes.size() > 0xFFFFFFFFu)
        return std::nullopt;
    ComRef<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Put()))))
        return std::nullopt;
    ComRef<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Put())) ||
        FAILED(
            stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
        return std::nullopt;
    // The decoder of the file's kind, so a file is only ever read as what the card says it is.
    ComRef<IWICBitmapDecoder> decoder;
    const CLSID& kind = format == PictureFormat::Bmp ? CLSID_WICBmpDecoder : CLSID_WICJpegDecoder;
    if (FAILED(CoCreateInstance(kind, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder,
                                reinterpret_cast<void**>(decoder.Put()))) ||
        FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)))
        return std::nullopt;
    ComRef<IWICBitmapFrameDecode> frame;
    UINT width = 0;
    UINT height = 0;
    if (FAILED(decoder->GetFrame(0, frame.Put())) || FAILED(frame->GetSize(&width, &height)))
        return std::nullopt;
    // The header's claim is checked before a single pixel is held for it.
    if (width == 0 || height == 0 || width > static_cast<UINT>(kMaxPictureSide) ||
        height > static_cast<UINT>(kMaxPictureSide) || uint64_t{width} * height > kMaxPicturePixels)
        return std::nullopt;
    ComRef<IWICBitmapSource> converted;
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGR, frame.Get(), converted.Put())))
        return std::nullopt;
    GamePicture picture{static_cast<int32_t>(width), static_cast<int32_t>(height), {}};
    picture.Pixels.resize(static_cast<std::size_t>(picture.Stride()) * height);
    const WICRect all{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    if (FAILED(converted->CopyPixels(&all, static_cast<UINT>(picture.Stride()),
                                     static_cast<UINT>(picture.Pixels.size()), picture.Pixels.data())))
        return std::nullopt;
    return picture;
}
