#include <iostream>

#include "app/Application.h"

int main(int argc, char** argv) {
  return curvekick::Application::Main(argc, argv, std::cout, std::cerr);
}
