// Area-averaging downscaler: separable, one source row resampled at a time; Qt's smooth scaling
// for the rest.
#include "cardmaking/areascaler.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The source pixels one output pixel covers, with the share of each (the shares add up to 1).
struct Span {
    int32_t first = 0;
    std::vector<float> weights;
};

std::vector<Span> spansFor(int32_t source, int32_t target) {
    std::vector<Span> spans(static_cast<std::size_t>(target));
    const double scale = static_cast<double>(source) / target;
    for (int32_t j = 0; j < target; ++j) {
        const double start = j * scale, end = std::min<double>((j + 1) * scale, source);
        Span& s = spans[static_cast<std::size_t>(j)];
        s.first = static_cast<int32_t>(std::floor(start));
        const auto last = std::min<int32_t>(static_cast<int32_t>(std::ceil(end)), source);
        for (int32_t i = s.first; i < last; ++i) {
            const double covered = std::min<double>(end, i + 1) - std::max<double>(start, i);
            s.weights.push_back(static_cast<float>(covered / scale));
        }
    }
    return spans;
}

void resampleRow(const uint8_t* in, const std::vector<Span>& spans, float* out) {
    for (const Span& s : spans) {
        float r = 0, g = 0, b = 0;
        const uint8_t* p = in + static_cast<std::size_t>(s.first) * 3;
        for (float w : s.weights) {
            r += w * p[0], g += w * p[1], b += w * p[2];
            p += 3;
        }
        *out++ = r, *out++ = g, *out++ = b;
    }
}

} // namespace

DecodedPicture scaleDownByArea(const DecodedPicture& source, int32_t width, int32_t height) {
    const std::size_t sourceStride = static_cast<std::size_t>(source.width) * 3;
    return scaleDownByArea(
        source.width, source.height,
        [&](int32_t y) { return source.rgb.data() + static_cast<std::size_t>(y) * sourceStride; }, width,
        height);
}

DecodedPicture scaleDownByArea(int32_t sourceWidth, int32_t sourceHeight, const RgbRows& sourceRow,
                               int32_t width, int32_t height) {
    DecodedPicture out;
    width = std::clamp(width, 1, sourceWidth);
    height = std::clamp(height, 1, sourceHeight);
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    const auto columns = spansFor(sourceWidth, width);
    const auto rows = spansFor(sourceHeight, height);
    const std::size_t rowFloats = static_cast<std::size_t>(width) * 3;
    std::vector<float> current(rowFloats), cached(rowFloats), sum(rowFloats);
    int32_t cachedRow = -1;
    for (int32_t y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const Span& span = rows[static_cast<std::size_t>(y)];
        for (std::size_t k = 0; k < span.weights.size(); ++k) {
            const int32_t sy = span.first + static_cast<int32_t>(k);
            // Neighbouring output rows share at most their boundary row, which is kept.
            if (sy != cachedRow) {
                resampleRow(sourceRow(sy), columns, current.data());
                std::swap(current, cached);
                cachedRow = sy;
            }
            const float w = span.weights[k];
            for (std::size_t i = 0; i < rowFloats; ++i)
                sum[i] += w * cached[i];
        }
        uint8_t* o = out.rgb.data() + static_cast<std::size_t>(y) * rowFloats;
        for (std::size_t i = 0; i < rowFloats; ++i)
            o[i] = static_cast<uint8_t>(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    return out;
}

DecodedPicture scaleSmoothly(const DecodedPicture& source, int32_t width, int32_t height) {
    const QImage in(source.rgb.data(), source.width, source.height, static_cast<qsizetype>(source.width) * 3,
                    QImage::Format_RGB888);
    const QImage scaled =
        in.scaled(std::max(width, 1), std::max(height, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB888);
    DecodedPicture out;
    out.width = scaled.width();
    out.height = scaled.height();
    const std::size_t stride = static_cast<std::size_t>(out.width) * 3;
    out.rgb.resize(stride * static_cast<std::size_t>(out.height));
    for (int32_t y = 0; y < out.height; ++y)
        std::copy_n(scaled.constScanLine(y), stride, out.rgb.data() + static_cast<std::size_t>(y) * stride);
    return out;
}
