// Every benchmark program runs as the game would: the game's package id and version, its data folder
// name and the source tree's content, handed in before main() as the application does at start-up.
#include "platform/host/HostIdentity.h"

namespace {

const bool kIdentitySet = [] {
  platform::HostIdentityDef def;
  def.packageId = CK_PACKAGE_ID;
  def.version = CK_VERSION;
  def.dataFolderName = "curvekick";
  def.contentRoot = CK_CONTENT_DIR;
  return platform::HostIdentity::Set(def);
}();

}  // namespace
