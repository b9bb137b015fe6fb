// Scaling, mip halving and writing ARGB into texture formats.
#include <algorithm>
#include <cmath>

#include "TextureImage.h"

namespace d3dxtex {

namespace {

// D3DX_DEFAULT means triangle; otherwise only the low word chooses the kind.
DWORD Kind(DWORD filter) { return filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : filter & 0xFFFF; }

// A shift of 0 reads blue, 8 green, 16 red and 24 alpha.
uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// One axis of a separable tent filter: for each destination index, the
// source indices and weights it takes. The tent widens when shrinking so
// that every source pixel contributes.
struct Taps {
  // Of[i] lists the source index and weight of each tap for destination index i; the weights of
  // each list sum to 1.
  std::vector<std::vector<std::pair<UINT, float>>> Of;
};

// Example, 4 to 2: scale 2, radius 2; for i = 0 the centre is 0.5 and taps run from -1 to 2,
// weighted 0.25, 0.75, 0.75 and 0.25. Normalised, these are 0.125, 0.375, 0.375 and 0.125, and the
// index -1 is clamped to 0, so edge pixels count twice.
Taps TentTaps(UINT from, UINT to) {
  Taps taps;
  taps.Of.resize(to);
  double scale = double(from) / to;
  double radius = std::max(1.0, scale);
  for (UINT i = 0; i < to; ++i) {
    // Maps the centre of destination pixel i into source coordinates.
    double centre = (i + 0.5) * scale - 0.5;
    long first = long(std::floor(centre - radius)) + 1, last = long(std::ceil(centre + radius)) - 1;
    double total = 0;
    auto& list = taps.Of[i];
    for (long s = first; s <= last; ++s) {
      double weight = 1.0 - std::fabs(s - centre) / radius;
      if (weight <= 0) continue;
      UINT clamped = UINT(std::clamp<long>(s, 0, long(from) - 1));
      list.push_back({clamped, float(weight)});
      total += weight;
    }
    // With no tap of positive weight, the nearest source pixel is taken whole. Otherwise the
    // weights are divided by their total, so a flat image stays flat.
    if (list.empty()) list.push_back({UINT(std::clamp<long>(long(std::lround(centre)), 0, long(from) - 1)), 1.0f});
    else
      for (auto& tap : list) tap.second = float(tap.second / total);
  }
  return taps;
}

// Channel k goes to bits 8k, rounded and clamped to 0..255, so filter sums slightly out of range
// cannot wrap.
uint32_t Pack(const float c[4]) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    long v = std::lround(c[k]);
    out |= uint32_t(std::clamp<long>(v, 0, 255)) << (8 * k);
  }
  return out;
}

// Rounds an 8-bit value onto 0..max: 255 gives max, and 128 to 31 gives (3968 + 127) / 255 = 16.
uint32_t Scale8(uint32_t value, uint32_t max) { return (value * max + 127) / 255; }

}  // namespace

ArgbImage ScaleImage(ArgbImage source, UINT width, UINT height, DWORD filter) {
  // The common case, an image already of the texture's size, is handed on.
  if (width == source.Width && height == source.Height) return source;
  ArgbImage out;
  out.Width = width;
  out.Height = height;
  // A zero side on either image gives an all-zero result of the requested size.
  if (source.Width == 0 || source.Height == 0 || width == 0 || height == 0) {
    out.Pixels.assign(size_t(width) * height, 0);
    return out;
  }
  // Every pixel is written once, in order: no buffer is cleared first.
  out.Pixels.reserve(size_t(width) * height);
  DWORD kind = Kind(filter);
  if (kind == D3DX_FILTER_NONE) {
    for (UINT y = 0; y < height; ++y)
      for (UINT x = 0; x < width; ++x)
        out.Pixels.push_back(x < source.Width && y < source.Height ? source.Pixels[size_t(y) * source.Width + x] : 0);
    return out;
  }
  if (kind == D3DX_FILTER_POINT) {
    for (UINT y = 0; y < height; ++y) {
      // Samples at pixel centres in 64-bit arithmetic: from 4 rows to 2, y = 0 takes row 1 and y =
      // 1 takes row 3.
      UINT sy = UINT((uint64_t(y) * 2 + 1) * source.Height / (uint64_t(height) * 2));
      for (UINT x = 0; x < width; ++x) {
        UINT sx = UINT((uint64_t(x) * 2 + 1) * source.Width / (uint64_t(width) * 2));
        out.Pixels.push_back(source.Pixels[size_t(sy) * source.Width + sx]);
      }
    }
    return out;
  }
  // Linear, triangle and box: a separable tent filter, rows first.
  Taps across = TentTaps(source.Width, width), down = TentTaps(source.Height, height);
  std::vector<float> rows;
  rows.reserve(size_t(width) * source.Height * 4);
  for (UINT y = 0; y < source.Height; ++y)
    for (UINT x = 0; x < width; ++x) {
      float c[4] = {0, 0, 0, 0};
      for (auto [sx, weight] : across.Of[x]) {
        uint32_t p = source.Pixels[size_t(y) * source.Width + sx];
        for (int k = 0; k < 4; ++k) c[k] += weight * float(Channel(p, 8 * k));
      }
      rows.insert(rows.end(), c, c + 4);
    }
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      float c[4] = {0, 0, 0, 0};
      for (auto [sy, weight] : down.Of[y]) {
        // Row sy of the intermediate is width pixels long, four floats each.
        const float* r = &rows[(size_t(sy) * width + x) * 4];
        for (int k = 0; k < 4; ++k) c[k] += weight * r[k];
      }
      out.Pixels.push_back(Pack(c));
    }
  return out;
}

ArgbImage HalveImage(const ArgbImage& source, UINT width, UINT height, DWORD filter) {
  ArgbImage out;
  out.Width = width;
  out.Height = height;
  // An empty source gives zeros at the requested size; the loop below needs at least one source
  // pixel.
  if (source.Width == 0 || source.Height == 0) {
    out.Pixels.assign(size_t(width) * height, 0);
    return out;
  }
  out.Pixels.reserve(size_t(width) * height);
  DWORD kind = Kind(filter);
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      // Clamping lets odd or single-pixel sides reuse their last column or row: a 1-wide source
      // averages column 0 with itself.
      UINT x0 = std::min(source.Width - 1, x * 2), y0 = std::min(source.Height - 1, y * 2);
      if (kind == D3DX_FILTER_NONE || kind == D3DX_FILTER_POINT) {
        out.Pixels.push_back(source.Pixels[size_t(y0) * source.Width + x0]);
        continue;
      }
      UINT x1 = std::min(source.Width - 1, x0 + 1), y1 = std::min(source.Height - 1, y0 + 1);
      uint32_t p[4] = {source.Pixels[size_t(y0) * source.Width + x0], source.Pixels[size_t(y0) * source.Width + x1],
                       source.Pixels[size_t(y1) * source.Width + x0], source.Pixels[size_t(y1) * source.Width + x1]};
      float c[4];
      for (int k = 0; k < 4; ++k)
        c[k] = (Channel(p[0], 8 * k) + Channel(p[1], 8 * k) + Channel(p[2], 8 * k) + Channel(p[3], 8 * k)) / 4.0f;
      out.Pixels.push_back(Pack(c));
    }
  return out;
}

// Must list exactly the cases WriteArgb handles, since MakeTexture replaces any other format
// before writing.
bool CanWriteFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_R8G8B8: case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4:
    case D3DFMT_R3G3B2: case D3DFMT_A8R3G3B2: case D3DFMT_A8: case D3DFMT_L8: case D3DFMT_A8L8:
    case D3DFMT_A4L4:
      return true;
    default:
      return false;
  }
}

// Writes image.Width x image.Height pixels, so the destination needs that many rows at pitch. An
// unlisted format returns at the first pixel without writing.
void WriteArgb(D3DFORMAT format, const ArgbImage& image, uint8_t* destination, int pitch) {
  for (UINT y = 0; y < image.Height; ++y) {
    uint8_t* row = destination + ptrdiff_t(y) * pitch;
    for (UINT x = 0; x < image.Width; ++x) {
      uint32_t p = image.Pixels[size_t(y) * image.Width + x];
      uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // The weights sum to 256, so white gives (255 * 256 + 128) >> 8 = 255.
      uint32_t luma = (r * 77 + g * 150 + b * 29 + 128) >> 8;
      auto put16 = [&](uint32_t v) {
        // Stores the 16-bit value low byte first.
        row[x * 2] = uint8_t(v);
        row[x * 2 + 1] = uint8_t(v >> 8);
      };
      switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: {
          // X8R8G8B8 forces the top byte to 0xFF whatever the source alpha.
          uint32_t v = format == D3DFMT_X8R8G8B8 ? (p | 0xFF000000u) : p;
          for (int k = 0; k < 4; ++k) row[x * 4 + k] = uint8_t(v >> (8 * k));
          break;
        }
        case D3DFMT_R8G8B8:
          // Memory order is blue, green, red.
          row[x * 3] = uint8_t(b);
          row[x * 3 + 1] = uint8_t(g);
          row[x * 3 + 2] = uint8_t(r);
          break;
        case D3DFMT_R5G6B5: put16(Scale8(r, 31) << 11 | Scale8(g, 63) << 5 | Scale8(b, 31)); break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
          // A1R5G5B5 sets the top bit when alpha is at least 128; X1R5G5B5 always sets it.
          uint32_t top = format == D3DFMT_X1R5G5B5 || a >= 128 ? 0x8000 : 0;
          put16(top | Scale8(r, 31) << 10 | Scale8(g, 31) << 5 | Scale8(b, 31));
          break;
        }
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4: {
          // X4R4G4B4 fills the unused nibble with 0xF.
          uint32_t top = format == D3DFMT_X4R4G4B4 ? 0xF : Scale8(a, 15);
          put16(top << 12 | Scale8(r, 15) << 8 | Scale8(g, 15) << 4 | Scale8(b, 15));
          break;
        }
        case D3DFMT_R3G3B2: row[x] = uint8_t(Scale8(r, 7) << 5 | Scale8(g, 7) << 2 | Scale8(b, 3)); break;
        // Alpha fills the high byte and the 3-3-2 colour the low byte.
        case D3DFMT_A8R3G3B2: put16(a << 8 | Scale8(r, 7) << 5 | Scale8(g, 7) << 2 | Scale8(b, 3)); break;
        case D3DFMT_A8: row[x] = uint8_t(a); break;
        case D3DFMT_L8: row[x] = uint8_t(luma); break;
        case D3DFMT_A8L8: put16(a << 8 | luma); break;
        case D3DFMT_A4L4: row[x] = uint8_t(Scale8(a, 15) << 4 | Scale8(luma, 15)); break;
        default: return;
      }
    }
  }
}

}  // namespace d3dxtex
