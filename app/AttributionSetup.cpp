/*
 * Passes the --attribution base URL to the attribution SDK; with an empty URL it returns early,
 * leaving the SDK unconfigured and logging nothing.
 */
#include "app/AttributionSetup.h"

#include "platform/attribution/AttributionSdk.h"
#include "platform/log/Log.h"

namespace curvekick {

void AttributionSetup::Apply(const AppOptions& options) {
  if (options.attributionUrl.empty()) return;
  platform::AttributionSettings settings;
  settings.baseUrl = options.attributionUrl;  // trusted CAs: the HTTP client's default (--tracker-ca)
  platform::AttributionSdk::Configure(settings);
  platform::Log::Info("Attribution service at " + options.attributionUrl);
}

}  // namespace curvekick
