// Reads a screenshot (binary PPM) and prints, for a rectangle of it, how
// many pixels are golden (the menus' lettering) and the mean brightness.
// Usage: screen_measure <shot.ppm> <x> <y> <width> <height>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <shot.ppm> <x> <y> <width> <height>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255) {
    std::fprintf(stderr, "%s is not an 8-bit binary PPM\n", argv[1]);
    return 2;
  }
  std::vector<unsigned char> pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]), w = std::atoi(argv[4]), h = std::atoi(argv[5]);
  if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || x0 + w > width || y0 + h > height ||
      pixels.size() < size_t(width) * height * 3) {
    std::fprintf(stderr, "the rectangle is off the %dx%d screenshot\n", width, height);
    return 2;
  }
  long golden = 0, total = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const unsigned char* p = &pixels[(size_t(y) * width + x) * 3];
      golden += p[0] > 200 && p[1] > 120 && p[1] < 235 && p[2] < 110;
      total += p[0] + p[1] + p[2];
    }
  std::printf("%ld %ld\n", golden, total / (3L * w * h));
  return 0;
}
