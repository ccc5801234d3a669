// contentgen --out DIR [--contact-sheets DIR] [--defaults DIR]
// Writes the game's default data folder. Same bytes on every run: everything is drawn from
// fixed seeds and nothing depends on the clock or the machine.
#include <SDL_ttf.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "contentgen.h"

int main(int argc, char** argv) {
  std::string outDir, sheetDir, defaultsDir;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
      outDir = argv[++i];
    else if (!std::strcmp(argv[i], "--contact-sheets") && i + 1 < argc)
      sheetDir = argv[++i];
    else if (!std::strcmp(argv[i], "--defaults") && i + 1 < argc)
      defaultsDir = argv[++i];
    else {
      std::fprintf(stderr, "usage: contentgen --out DIR [--contact-sheets DIR] [--defaults DIR]\n");
      return 2;
    }
  }
  if (outDir.empty()) {
    std::fprintf(stderr, "usage: contentgen --out DIR [--contact-sheets DIR] [--defaults DIR]\n");
    return 2;
  }
  try {
    cg::checkFonts();
    cg::Output out(outDir);
    cg::Catalogue cat;
    auto levels = cg::levelTable();
    auto ships = cg::shipTable();
    cg::makeDataFiles(out, levels, ships);
    cg::copyFonts(out);
    cg::makeTextures(out, cat, levels, ships);
    cg::makeMeshes(out, cat, ships);
    cg::makeMaps(out, cat, levels);
    cg::makeSounds(out);
    cg::makeMusic(out, levels);
    cg::makeMovie(out);
    cg::makeIcons(out);
    if (!sheetDir.empty()) cg::writeContactSheets(cat, sheetDir);
    if (!defaultsDir.empty()) {
      cg::Output defaults(defaultsDir);
      cg::writeDefaults(defaults);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "contentgen: error: %s\n", e.what());
    return 1;
  }
  if (TTF_WasInit()) TTF_Quit();
  return 0;
}
