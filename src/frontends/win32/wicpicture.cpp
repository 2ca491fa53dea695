// Decoding the card's pictures on Windows: JPEG through libjpeg-turbo, BMP through the Windows
// Imaging Component.
#include "wicpicture.h"

#include "card/picturebounds.h"
#include "card/pictureheader.h"
#include "picture/picturedecoder.h"
#include "widetext.h"

#include <windows.h>
#include <objbase.h>
#include <utility>
#include <wincodec.h>

namespace {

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

std::optional<GamePicture> DecodeJpeg(const std::vector<uint8_t>& bytes) {
    std::optional<DecodedPicture> decoded =
        decodeJpegChecked(bytes.data(), bytes.size(), 1, PixelLayout::Xrgb32).picture;
    if (!decoded || decoded->bytesPerPixel != GamePicture::BytesPerPixel)
        return std::nullopt;
    return GamePicture{decoded->width, decoded->height, std::move(decoded->rgb)};
}

// The COM library must be joined on this thread.
std::optional<GamePicture> DecodeBmp(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height) {
    if (bytes.size() > 0xFFFFFFFFu)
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
    if (FAILED(CoCreateInstance(CLSID_WICBmpDecoder, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder,
                                reinterpret_cast<void**>(decoder.Put()))) ||
        FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)))
        return std::nullopt;
    ComRef<IWICBitmapFrameDecode> frame;
    UINT frameWidth = 0;
    UINT frameHeight = 0;
    // The decoder must see the size the header check saw.
    if (FAILED(decoder->GetFrame(0, frame.Put())) || FAILED(frame->GetSize(&frameWidth, &frameHeight)) ||
        frameWidth != width || frameHeight != height)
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

} // namespace

std::optional<GamePicture> ReadWicPicture(const std::string& path, CardPictureKind kind) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, kind == CardPictureKind::Bmp ? kMaxBmpFileSize : kMaxJpegFileSize, bytes))
        return std::nullopt;
    return DecodeWindowsPicture(kind, bytes);
}

std::optional<GamePicture> DecodeWindowsPicture(CardPictureKind kind, const std::vector<uint8_t>& bytes) {
    // The header's claim is checked before any decoder sees a byte: a platform decoder may take a
    // forged size at its word, and decode or allocate for it before saying anything.
    const PictureHeader header = ReadPictureHeader(kind, bytes);
    if (!header.fits())
        return std::nullopt;
    if (kind == CardPictureKind::Jpeg)
        return DecodeJpeg(bytes);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::optional<GamePicture> picture = DecodeBmp(bytes, header.width, header.height);
    if (SUCCEEDED(com))
        CoUninitialize();
    return picture;
}
