// korva-icon: writes the game's icon into a directory, as korva.svg and korva-SIZE.png.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/icon/icon.h"
#include "platform/png.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korva-icon DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  // The first PNG that cannot be written ends the run with status 1; those already written stay in
  // the directory.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    std::vector<uint32_t> pixels = icon::ScaledIcon(size);
    std::string path = directory + "/korva-" + std::to_string(size) + ".png";
    if (!platform::WritePng(path, pixels.data(), size, size)) {
      std::fprintf(stderr, "korva-icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::ofstream svg(directory + "/korva.svg", std::ios::binary | std::ios::trunc);
  svg << icon::IconSvg();
  // The text may still sit in the stream's buffer. Without the flush, a full disk would show only
  // when the stream is destroyed, too late for the exit status.
  if (!svg.flush()) {
    std::fprintf(stderr, "korva-icon: cannot write %s/korva.svg\n", directory.c_str());
    return 1;
  }
  return 0;
}
