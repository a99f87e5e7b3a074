// Who the running program is: the facts the host application hands to the engine at start-up, before
// anything reads them. Device facts take the package id and version from here, the per-user data
// directory its folder name, the scene manager its content root. Nothing under platform/ names a
// product; it only reads these.
//
//   platform::HostIdentityDef def = platform::DefaultHostIdentityDef();
//   def.packageId = "com.example.game";
//   def.version = "1.2.0";
//   def.dataFolderName = "example-game";
//   def.contentRoot = "/usr/share/example-game/content";
//   platform::HostIdentity::Set(def);
#pragma once

#include <filesystem>
#include <string>

namespace platform {

struct HostIdentityDef {
  std::string packageId;              // reverse-domain application id; empty when the host has none
  std::string version;                // the application's version text, "1.2" or "1.2.3"
  std::string dataFolderName;         // the data folder's name under $XDG_DATA_HOME (one path component)
  std::filesystem::path contentRoot;  // the folder holding scenes/ and the templates
};

// What a host that sets nothing gets: no package id, version "0.0.0", data folder "platform-host",
// content root "content" (relative to the working directory).
HostIdentityDef DefaultHostIdentityDef();

class HostIdentity {
 public:
  // Replaces the identity. A value that cannot be used (an empty version, a data folder name that is
  // not one plain path component, an empty content root) keeps the default for that field and logs an
  // Error naming the field. Returns false when any field was refused.
  static bool Set(const HostIdentityDef& def);
  static const HostIdentityDef& Get();
  // Back to DefaultHostIdentityDef().
  static void Reset();
};

}  // namespace platform
