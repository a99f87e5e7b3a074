// spritegen DIRECTORY: draws every sprite of the game into DIRECTORY (content/sprites in the
// repository) together with its README.
#include "tools/common/ContentGeneratorMain.h"
#include "tools/spritegen/SpriteWriter.h"

int main(int argc, char** argv) {
  const tools::ContentGenerator generator{
      "spritegen",
      "Usage: spritegen DIRECTORY\n"
      "Draws every sprite of the game into DIRECTORY as NAME.png, with README.md.\n",
      "sprites", spritegen::WriteAll, [] { return spritegen::SpriteCatalog().size(); }};
  return tools::RunContentGenerator(generator, argc, argv);
}
