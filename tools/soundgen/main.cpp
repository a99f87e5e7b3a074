// soundgen DIRECTORY: synthesises every sound of the game into DIRECTORY (content/sounds in the
// repository) together with its README.
#include "tools/common/ContentGeneratorMain.h"
#include "tools/soundgen/SoundWriter.h"

int main(int argc, char** argv) {
  const tools::ContentGenerator generator{
      "soundgen",
      "Usage: soundgen DIRECTORY\n"
      "Synthesises every sound of the game into DIRECTORY as NAME.wav, with README.md.\n",
      "sounds", soundgen::WriteAll, [] { return soundgen::SoundCatalog().size(); }};
  return tools::RunContentGenerator(generator, argc, argv);
}
