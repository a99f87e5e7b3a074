// Every sound of the game, by name: how it is made and what it is for.
#pragma once

#include <string>
#include <vector>

#include "tools/soundgen/Synth.h"

namespace soundgen {

struct SoundRecipe {
  std::string name;         // the file is NAME.wav; the game plays it by this name
  std::string description;  // for the README
  Samples (*make)();
};

const std::vector<SoundRecipe>& SoundCatalog();

}  // namespace soundgen
