// What the attribution SDK tells the application: the install's conversion data, or why it could not
// be had, and the attribution of an app opened through a link. Called on the frame-loop thread.
#pragma once

#include <string>

namespace platform {

class AttributionReceiver {
 public:
  virtual ~AttributionReceiver() = default;

  // The install's conversion data as JSON object text.
  virtual void onConversionDataSuccess(const std::string& conversionData) = 0;
  virtual void onConversionDataFail(const std::string& error) = 0;
  // An app opened through a link (not raised on this desktop; kept for the receivers' contract).
  virtual void onAppOpenAttribution(const std::string& attributionData) = 0;
  virtual void onAppOpenAttributionFailure(const std::string& error) = 0;
};

}  // namespace platform
