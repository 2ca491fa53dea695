#include "heldwave.h"

#include "wavefile.h"

#include <optional>

namespace {

// A click is a few kilobytes; anything past this is no sound to keep ready.
constexpr DWORD kMaxWaveFile = 4u << 20;

std::optional<std::vector<uint8_t>> ReadSmallFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= kMaxWaveFile) {
        std::vector<uint8_t> buffer(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        if (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read == buffer.size())
            bytes = std::move(buffer);
    }
    CloseHandle(file);
    return bytes;
}

} // namespace

HeldWave::~HeldWave() {
    Release();
}

bool HeldWave::Hold(const std::wstring& path) {
    Release();
    const std::optional<std::vector<uint8_t>> bytes = ReadSmallFile(path);
    std::optional<WaveFile> wave = bytes ? ReadWaveFile(*bytes) : std::nullopt;
    if (!wave)
        return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = wave->channels;
    format.nSamplesPerSec = wave->samplesPerSecond;
    format.nAvgBytesPerSec = wave->bytesPerSecond;
    format.nBlockAlign = wave->blockAlign;
    format.wBitsPerSample = wave->bitsPerSample;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        device = nullptr;
        return false;
    }
    samples = std::move(wave->samples);
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(samples.data());
    header.dwBufferLength = static_cast<DWORD>(samples.size());
    if (waveOutPrepareHeader(device, &header, sizeof header) != MMSYSERR_NOERROR) {
        waveOutClose(device);
        device = nullptr;
        return false;
    }
    heldPath = path;
    return true;
}

bool HeldWave::Play() {
    if (device == nullptr)
        return false;
    // The reset hands the buffer back at once, whether it was still sounding or long done.
    waveOutReset(device);
    return waveOutWrite(device, &header, sizeof header) == MMSYSERR_NOERROR;
}

void HeldWave::Release() {
    if (device != nullptr) {
        waveOutReset(device);
        waveOutUnprepareHeader(device, &header, sizeof header);
        waveOutClose(device);
        device = nullptr;
    }
    samples.clear();
    heldPath.clear();
}
