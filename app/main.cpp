/*
 * Marks main's entry, then returns Application::Main's result as the exit status.
 */
#include <iostream>

#include "app/Application.h"
#include "app/ProcessTime.h"

int main(int argc, char** argv) {
  curvekick::ProcessTime::MarkMainEntered();
  return curvekick::Application::Main(argc, argv, std::cout, std::cerr);
}
