// The reporting facade's one-off facts on the real client against the local tracker: payments,
// attribution, the push token, A/B test membership and the advertising id, each with its guard and
// its retry rule.
#include "gm/reporting/VelGmReporting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gm/core/VelGmConfig.h"
#include "gm/utils/Json.h"
#include "tests/gm/reporting/ReportingFixture.h"

namespace {

using ZintarGM::VelGmConfig;
using ZintarUtils::JsonObject;

// What a payment callback delivered. The count starts at zero, so a test can tell a callback that
// never ran from one that reported failure, and a callback made twice shows as 2.
struct PaymentOutcome {
  int calls = 0;
  bool success = false;
  std::optional<std::string> answer;  // the parsed answer's JSON text, when there is one
};

class VelGmReportingTest : public ck::test::ReportingFixture {
 protected:
  // The callback keeps a reference to the outcome, so the outcome must outlive the payment it
  // records. The answer is turned into text inside the callback, so nothing needs the pointer
  // after it returns. A null answer leaves the optional empty, which the tests read as no parsed
  // answer.
  ZintarGM::VelGmReporting::PaymentCallback Record(PaymentOutcome& outcome) {
    return [&outcome](bool success, const JsonObject* answer) {
      ++outcome.calls;
      outcome.success = success;
      if (answer) outcome.answer = ZintarUtils::Json::Serialize(ZintarUtils::JsonValue(*answer));
    };
  }
};

TEST_F(VelGmReportingTest, APaymentWithAnEmptyReceiptIsRefusedWithoutARequest) {
  StartClient();
  PaymentOutcome outcome;
  // No frame is stepped between this call and the checks, so the refusal has to reach the callback
  // before Payment returns.
  Reporting().Payment(false, "", true, 4.99, "USD", Record(outcome));
  EXPECT_EQ(Errors("Receipt is EMPTY!"), 1u);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.success);
  EXPECT_FALSE(outcome.answer);
  // A request that had been started in spite of the refusal gets time to arrive here; without it
  // the empty list would prove little.
  Settle();
  EXPECT_TRUE(Requests("payment").empty());
}

TEST_F(VelGmReportingTest, PaymentFormsAndAnswers) {
  StartClient();
  // An empty fault leaves the tracker's normal answer in place. An empty price and currency mean
  // that both fields are absent from the request, not sent as blanks.
  struct Case {
    const char* name;
    std::optional<double> price;
    std::optional<std::string> currency;
    std::optional<trackerdev::EndpointFault> fault;
    std::vector<std::string> fields;
    bool success;
    std::optional<std::string> answer;
    const char* logged;
  };
  // The field lists are compared as vectors, so order counts as well as presence: price and
  // currency belong between receipt and userInitiated.
  const std::vector<std::string> bare{"clientApiVersion", "secretKey", "gameId",       "playerId",
                                      "isSubscription",   "receipt",   "userInitiated"};
  const std::vector<std::string> priced{"clientApiVersion", "secretKey", "gameId", "playerId",
                                        "isSubscription",   "receipt",   "price",  "currency",
                                        "userInitiated"};
  // The third row shows that HTTP 200 alone is no approval: code 1 in the body makes the payment
  // fail, yet the callback still gets the parsed answer. With HTTP 500 the callback gets failure
  // and no answer.
  for (const Case& c : {
           Case{"without price and currency",
                {},
                {},
                {},
                bare,
                true,
                R"({"ServerReturnCode":0})",
                "Payment APPROVED!"},
           Case{"with price and currency",
                4.99,
                "USD",
                {},
                priced,
                true,
                R"({"ServerReturnCode":0})",
                "Payment APPROVED!"},
           Case{"HTTP 200 with code 1", 4.99, "USD", ReturnCodeFault(1), priced, false,
                R"({"ServerReturnCode":1})", "Server Error! ServerReturnCode: 1"},
           Case{"HTTP 500",
                {},
                {},
                StatusFault(500),
                bare,
                false,
                {},
                "Payment REJECTED! responseCode: 500 errorCode: "},
       }) {
    SCOPED_TRACE(c.name);
    // One client serves all the rows. Without clearing, the request count would be 2 in the second
    // row, and the approval logged by an earlier row would be found in the failing ones.
    Server().ClearRequests();
    log->Clear();
    if (c.fault) Server().SetFault("payment", *c.fault);
    PaymentOutcome outcome;
    Reporting().Payment(true, "receipt-text", false, c.price, c.currency, Record(outcome));
    // The flag is up as soon as Payment returns, before any frame, and down once the callback has
    // been seen. The next row relies on this, because a payment started while another is in
    // progress is refused.
    EXPECT_TRUE(Reporting().IsPaymentInProgress());
    ASSERT_TRUE(StepUntil([&] { return outcome.calls > 0; }));
    EXPECT_FALSE(Reporting().IsPaymentInProgress());
    ASSERT_EQ(Requests("payment").size(), 1u);
    const auto request = Requests("payment").at(0);
    EXPECT_EQ(FieldNames(request), c.fields);
    EXPECT_EQ(Field(request, "isSubscription"), "1");
    EXPECT_EQ(Field(request, "userInitiated"), "0");
    EXPECT_EQ(Field(request, "receipt"), "receipt-text");
    if (c.price) {
      EXPECT_EQ(Field(request, "price"), "4.99");
      EXPECT_EQ(Field(request, "currency"), "USD");
    }
    EXPECT_EQ(outcome.success, c.success);
    EXPECT_EQ(outcome.answer, c.answer);
    EXPECT_TRUE(Logged(c.logged));
    if (!c.success) {
      EXPECT_FALSE(Logged("Payment APPROVED!"));
    }
    Server().ClearFaults();
  }
}

TEST_F(VelGmReportingTest, ASecondPaymentWhileOneRunsIsRefused) {
  StartClient();
  Server().SetFault("payment", DelayFault(0.3));
  PaymentOutcome first;
  PaymentOutcome second;
  Reporting().Payment(false, "one", true, {}, {}, Record(first));
  // No frame is stepped between the two calls, so this one meets the first still in progress. It
  // is dropped without its callback being called, unlike the empty receipt, whose callback is told
  // false.
  Reporting().Payment(false, "two", true, {}, {}, Record(second));
  ASSERT_TRUE(StepUntil([&] { return first.calls > 0; }));
  Settle();
  EXPECT_EQ(Requests("payment").size(), 1u);
  EXPECT_EQ(second.calls, 0);
}

TEST_F(VelGmReportingTest, APushTokenIsSentOnceAndRetriedUntilAccepted) {
  StartClient();
  Reporting().UpdatePushToken("", "os-1");
  Settle();
  EXPECT_EQ(Errors("Push token can NOT be empty"), 1u);

  // This fault spends itself on one request: the retry below is accepted although the faults are
  // never cleared.
  Server().SetFault("updatePlayerPushAttributes", StatusFault(500));
  Reporting().UpdatePushToken("token-1", "os-1");
  ASSERT_TRUE(StepUntilRequests("updatePlayerPushAttributes", 1));
  Settle();
  EXPECT_EQ(Errors("Push Attributes Update FAILED!\nresponseCode: 500"), 1u);
  EXPECT_FALSE(VelGmConfig::IsPushTokenSent());
  // UpdatePushToken is not called again. The second request comes from the routine's own retry
  // after 10 s and carries the token it was first given.
  StepSeconds(10);
  ASSERT_TRUE(StepUntilRequests("updatePlayerPushAttributes", 2));
  Settle();
  const auto request = Requests("updatePlayerPushAttributes").at(1);
  // The second argument, os-1, is not among the fields sent.
  EXPECT_EQ(FieldNames(request),
            (std::vector<std::string>{"clientApiVersion", "secretKey", "gameId", "playerId", "pushToken"}));
  EXPECT_EQ(Field(request, "pushToken"), "token-1");
  EXPECT_TRUE(VelGmConfig::IsPushTokenSent());
  EXPECT_TRUE(Logged("Push Token is updated successfully"));

  // Once accepted, never again, even for another token.
  Reporting().UpdatePushToken("token-2", "os-2");
  Settle();
  EXPECT_EQ(Errors("[UpdatePushTokenRoutine]: PushToken is ALREADY updated!"), 1u);
  EXPECT_EQ(Requests("updatePlayerPushAttributes").size(), 2u);
}

TEST_F(VelGmReportingTest, AttributionIsSentOnceAndKeepsAReferralTheAnswerLacks) {
  StartClient();
  Reporting().UpdatePlayerAttribution();
  Settle();
  EXPECT_EQ(Errors("Conversion Data is EMPTY!"), 1u);

  // The referral values come from the tracker's answer, not from this text: its campaign "spring"
  // must not replace the stored "earlier".
  VelGmConfig::SetConversionData(R"({"af_status":"Non-organic","campaign":"spring"})");
  VelGmConfig::SetRefCampaign("earlier");
  Server().SetFault("updatePlayerAppsFlyerAttributes", StatusFault(503));
  Reporting().UpdatePlayerAttribution();
  ASSERT_TRUE(StepUntilRequests("updatePlayerAppsFlyerAttributes", 1));
  Settle();
  EXPECT_EQ(Errors("UpdatePlayerAppsFlyerAttribution FAILED!\nresponseCode: 503"), 1u);

  // Set after the first failure and before the retry, so the second request gets this answer. It
  // leaves out refCampaign on purpose: the other three values are stored, and the campaign keeps
  // what it had.
  Server().SetFault(
      "updatePlayerAppsFlyerAttributes",
      BodyFault(R"({"ServerReturnCode":0,"refSource":"ads","refAdGroup":"g1","refCreative":"c1"})"));
  StepSeconds(10);
  ASSERT_TRUE(StepUntilRequests("updatePlayerAppsFlyerAttributes", 2));
  Settle();
  const auto request = Requests("updatePlayerAppsFlyerAttributes").at(1);
  EXPECT_EQ(Field(request, "conversionData"), R"({"af_status":"Non-organic","campaign":"spring"})");
  EXPECT_TRUE(VelGmConfig::IsAttributionUpdated());
  EXPECT_EQ(VelGmConfig::RefSource(), "ads");
  EXPECT_EQ(VelGmConfig::RefCampaign(), "earlier");
  EXPECT_EQ(VelGmConfig::RefAdGroup(), "g1");
  EXPECT_EQ(VelGmConfig::RefCreative(), "c1");
  ASSERT_NE(ZintarGM::VelGmReporting::AppsFlyerAttributionParameters().Find("refSource"), nullptr);
  EXPECT_TRUE(
      Logged("Player Attribution data is updated successfully:\nRefSource:ads\nRefCampaign:earlier"
             "\nRefAdGroup:g1\nRefCreative:c1"));

  Reporting().UpdatePlayerAttribution();
  Settle();
  EXPECT_EQ(Errors("Player Attribution data is ALREADY updated!"), 1u);
  EXPECT_EQ(Requests("updatePlayerAppsFlyerAttributes").size(), 2u);
}

TEST_F(VelGmReportingTest, AbTestAttributesReportTheStatusToTheCallback) {
  StartClient();
  // The two rows are the accepted and the failed update; the second has to end without another
  // attempt.
  struct Case {
    std::optional<trackerdev::EndpointFault> fault;
    bool success;
  };
  for (const Case& c : {Case{{}, true}, Case{StatusFault(500), false}}) {
    SCOPED_TRACE(c.success);
    Server().ClearRequests();
    log->Clear();
    if (c.fault) Server().SetFault("updatePlayerAbTestAttributes", *c.fault);
    // Empty until the callback runs, so a reported false cannot be mistaken for a callback still
    // to come.
    std::optional<bool> result;
    Reporting().UpdateAbTestAttributes(12, 3, [&result](bool success) { result = success; });
    ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, c.success);
    const auto request = Requests("updatePlayerAbTestAttributes").at(0);
    EXPECT_EQ(FieldNames(request), (std::vector<std::string>{"clientApiVersion", "secretKey", "gameId",
                                                             "playerId", "abTestId", "abTestGroup"}));
    EXPECT_EQ(Field(request, "abTestId"), "12");
    EXPECT_EQ(Field(request, "abTestGroup"), "3");
    // Comparing both messages with the expected result checks that the right one was logged and
    // that the other was not.
    EXPECT_EQ(Logged("AB Test update FAILED!"), !c.success);
    EXPECT_EQ(Logged("AB Test Attributes is updated successfully"), c.success);
    Settle();
    // One second more than the 10 s after which the push token and the attribution are sent again.
    StepSeconds(11);  // no retry
    EXPECT_EQ(Requests("updatePlayerAbTestAttributes").size(), 1u);
  }
}

TEST_F(VelGmReportingTest, BeforeInitializationAttributionAndAbTestEndPaymentAndPushWait) {
  SetOnline(false);
  StartClient({}, false);
  Step(2);
  // The text is not empty, so the missing attribution request cannot be put down to the refusal of
  // empty conversion data.
  VelGmConfig::SetConversionData("{}");
  bool abTestCalled = false;
  PaymentOutcome payment;
  Reporting().UpdatePlayerAttribution();
  Reporting().UpdateAbTestAttributes(1, 2, [&abTestCalled](bool) { abTestCalled = true; });
  Reporting().Payment(false, "receipt", true, {}, {}, Record(payment));
  Reporting().UpdatePushToken("token", "os");
  Step(2);
  EXPECT_TRUE(Logged("[UpdatePlayerAdjustAttributionRoutine]: Zintar GM is NOT initialized yet!"));
  EXPECT_TRUE(Logged("[UpdateAbTestAttributesCoroutine]: Zintar GM is NOT initialized yet!"));
  // The A/B test callback is not called with false either: a caller that waits for it gets no word
  // of the early end.
  EXPECT_FALSE(abTestCalled);
  EXPECT_EQ(payment.calls, 0);

  SetOnline(true);
  ASSERT_TRUE(StepUntil([&] { return payment.calls > 0 && VelGmConfig::IsPushTokenSent(); }));
  EXPECT_TRUE(payment.success);
  // The client is initialized by now, so this is the time in which the two ended calls would show
  // up if they had been kept for later.
  Settle();
  EXPECT_TRUE(Requests("updatePlayerAppsFlyerAttributes").empty());
  EXPECT_TRUE(Requests("updatePlayerAbTestAttributes").empty());
}

TEST_F(VelGmReportingTest, TheAdvertisingIdIsSentOnTheFirstSessionUnlessItIsAllZeros) {
  StartClient();
  // This id ends the send quietly, with no request and no message. It does not count as sent
  // either, since the real id set below still goes out.
  VelGmConfig::SetAdvertisingId(std::string(ZintarGM::VelGmReporting::kLimitedAdvertisingId));
  VelGmConfig::AdvertisingIdReceived.Invoke();
  Settle();
  EXPECT_TRUE(Requests("updatePlayerAdvertiserId").empty());
  EXPECT_FALSE(Logged("updatePlayerAdvertiserId"));
  EXPECT_FALSE(Logged("Advertising Id is ALREADY Sent!"));

  VelGmConfig::SetAdvertisingId(std::string("38400000-8cf0-11bd-b23e-10b96e40000d"));
  // The event starts the send, so the fault has to be in place before it is raised.
  Server().SetFault("updatePlayerAdvertiserId", StatusFault(500));
  VelGmConfig::AdvertisingIdReceived.Invoke();
  ASSERT_TRUE(StepUntilRequests("updatePlayerAdvertiserId", 1));
  Settle();
  EXPECT_EQ(Errors("Player Advertising Id could NOT be updated! Retrying..."), 1u);
  StepSeconds(10);
  ASSERT_TRUE(StepUntilRequests("updatePlayerAdvertiserId", 2));
  Settle();
  EXPECT_EQ(Field(Requests("updatePlayerAdvertiserId").at(1), "advertiserId"),
            "38400000-8cf0-11bd-b23e-10b96e40000d");
  EXPECT_TRUE(VelGmConfig::IsAdvertisingIdUpdated());

  // A third event after acceptance only logs; the count stays at the failed request plus its
  // retry.
  VelGmConfig::AdvertisingIdReceived.Invoke();
  Settle();
  EXPECT_TRUE(Logged("Advertising Id is ALREADY Sent!"));
  EXPECT_EQ(Requests("updatePlayerAdvertiserId").size(), 2u);
}

}  // namespace
