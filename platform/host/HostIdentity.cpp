/*
 * Holds the one identity of the host program: its version, package id, data folder name and
 * content root. It starts out with defaults, and Set replaces it after exchanging each unusable
 * field for its default. The device facts take their version and package id from here.
 */
#include "platform/host/HostIdentity.h"

#include "platform/log/Log.h"

namespace platform {
namespace {

// Built on first use, so Get works even if Set was never called.
HostIdentityDef& Current() {
  static HostIdentityDef identity = DefaultHostIdentityDef();
  return identity;
}

// Rejects names that would lead to another directory, such as ".." or "a/b", and a NUL, which
// would cut the path short in system calls.
bool IsPlainFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

HostIdentityDef DefaultHostIdentityDef() {
  HostIdentityDef def;
  def.version = "0.0.0";
  def.dataFolderName = "platform-host";
  def.contentRoot = "content";
  return def;
}

// False means that at least one field was replaced; the other fields still take effect. The
// package id is taken unchecked.
bool HostIdentity::Set(const HostIdentityDef& def) {
  const HostIdentityDef fallback = DefaultHostIdentityDef();
  HostIdentityDef accepted = def;
  bool allAccepted = true;
  if (accepted.version.empty()) {
    Log::Error("Host identity: the version is empty; using \"" + fallback.version + "\"");
    accepted.version = fallback.version;
    allAccepted = false;
  }
  if (!IsPlainFolderName(accepted.dataFolderName)) {
    Log::Error("Host identity: the data folder name \"" + accepted.dataFolderName +
               "\" is not one plain path component; using \"" + fallback.dataFolderName + "\"");
    accepted.dataFolderName = fallback.dataFolderName;
    allAccepted = false;
  }
  if (accepted.contentRoot.empty()) {
    Log::Error("Host identity: the content root is empty; using \"" + fallback.contentRoot.string() + "\"");
    accepted.contentRoot = fallback.contentRoot;
    allAccepted = false;
  }
  // Assigns into the same object, so references obtained from Get stay valid and show the new
  // values.
  Current() = std::move(accepted);
  return allAccepted;
}

const HostIdentityDef& HostIdentity::Get() {
  return Current();
}

void HostIdentity::Reset() {
  Current() = DefaultHostIdentityDef();
}

}  // namespace platform
