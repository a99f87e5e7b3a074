/*
 * Pins down the body text HttpForm produces: first how single components are percent-encoded, byte
 * by byte, then how a whole form joins, repeats and looks up its fields.
 */
#include "platform/net/HttpForm.h"

#include <gtest/gtest.h>

using platform::HttpForm;

TEST(HttpForm, EncodesEveryByteTheFormEncodingReserves) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  // A space becomes a plus, so a literal plus has to become %2B or the two could not be told apart
  // when decoded.
  const Case cases[] = {
      {"", ""},
      {"AZaz09*-._", "AZaz09*-._"},
      {"a b", "a+b"},
      {"1+1=2&x", "1%2B1%3D2%26x"},
      {"100%", "100%25"},
      {"~!'()/?#", "%7E%21%27%28%29%2F%3F%23"},
      {"\xC3\xBC\xE2\x82\xAC", "%C3%BC%E2%82%AC"},  // UTF-8 of u-umlaut and the euro sign
      {"\x01\x7F\x80\xFF", "%01%7F%80%FF"},
      {"\r\n\t", "%0D%0A%09"},
  };
  for (const Case& c : cases) EXPECT_EQ(HttpForm::EncodeComponent(c.text), c.encoded) << c.text;
}

TEST(HttpForm, KeepsFieldsInTheOrderAddedIncludingRepeats) {
  HttpForm form;
  form.Add("z", "1").Add("a", "two words").Add("z", "3").Add("empty", "");
  EXPECT_EQ(form.Encode(), "z=1&a=two+words&z=3&empty=");
  ASSERT_NE(form.Find("z"), nullptr);
  // With z added twice, as 1 and then 3, the lookup yields the earlier value.
  EXPECT_EQ(*form.Find("z"), "1");
  EXPECT_EQ(form.Find("missing"), nullptr);
  EXPECT_EQ(HttpForm().Encode(), "");
}
