#include <iostream>

#include "app/Application.h"
#include "app/ProcessTime.h"
#include "platform/net/HttpClient.h"

int main(int argc, char** argv) {
  curvekick::ProcessTime::MarkMainEntered();
  platform::HttpClient::PrepareProcessEnvironment();  // before any thread starts
  return curvekick::Application::Main(argc, argv, std::cout, std::cerr);
}
