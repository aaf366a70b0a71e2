#include <gtest/gtest.h>
#include <vidpack/netclient/MZVInet.h>
#include <vidpack/platform/Errors.h>

namespace vidpack {
namespace {

TEST(InetText, SplitsURLs) {
  // scheme|user|password|host|port|path; "-" is what the caller passed in.
  const std::pair<const char*, const char*> kCases[] = {
      {"http://bob:pw@10.0.0.1:8080/a?b=1", "http://|bob|pw|10.0.0.1|8080|/a?b=1"},
      {"rtsp://bob@cam", "rtsp://|bob||cam|-|"},
      {"cam\\a/b", "|-|-|cam|-|\\a/b"},
      {"cam\\a", "|-|-|cam\\a|-|"},
      {"http://cam:abc/", "http://|-|-|cam:abc||/"},
      {"http://cam:65536/", "http://|-|-|cam:65536||/"},
      {"http://cam: $50 /", "http://|-|-|cam|80|/"},
      {"http://bob:p@s:s?@cam/", "http://|bob|p@s:s?|cam|-|/"},
      {"http://cam/x?u=a@evil", "http://|-|-|cam|-|/x?u=a@evil"},
      {"http://cam:81?u=a@evil", "http://|-|-|cam|81|/?u=a@evil"},
      {"cam/x?u=http://evil/", "|-|-|cam|-|/x?u=http://evil/"},
      {"", "|-|-||-|"},
  };
  for (const auto& [url, expected] : kCases) {
    std::string scheme = "-", host = "-", path = "-", user = "-", password = "-", port = "-";
    ParseURL(url, scheme, host, path, user, password, port);
    EXPECT_EQ(scheme + "|" + user + "|" + password + "|" + host + "|" + port + "|" + path,
              expected);
  }

  std::string host = "http://cam/a", path;
  uint16_t port = 1;
  ParseURL2(host, host, path, port, 0);
  EXPECT_EQ(GetRTSPHost(host, port) + GetHTTPHost(path, port), "cam:80/a");
}

TEST(InetText, MovesCredentialsInAndOut) {
  const std::string secret = std::string(2000, 'x') + "@:";
  const std::string url = AddUserToURL("rtsp://cam/x?u=a@evil", "bob:" + secret + "@");
  std::string user, password;
  ExtractUserFromURL(url, user, password);
  EXPECT_EQ(user + password, "bob" + secret);
  EXPECT_EQ(DeleteUserFromURL(url), "rtsp://cam/x?u=a@evil");

  ExtractUserFromURL("http://cam/x?u=a@evil", user, password);
  EXPECT_EQ(user + password, "");
  EXPECT_EQ(DeleteUserFromURL("http://cam/x?u=a@evil"), "http://cam/x?u=a@evil");
  EXPECT_EQ(AddUserToURL("cam/x", "bob@"), "cam/x");
}

TEST(InetText, Encodes) {
  EXPECT_EQ(URLEncode("a b+c%\r\"'é&=/?#\x0e"), "a%20b%2Bc%25%0D%22%27%C3%A9&=/?#\x0e");
  EXPECT_EQ(URLDecode("a+b%20c%2B%c3%A9%4+"), "a b c+é%4 ");
  const std::pair<const char*, const char*> kPairs[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"é", "6Q=="}};
  for (const auto& [text, encoded] : kPairs) {
    EXPECT_EQ(EncodeBase64(text), encoded);
    EXPECT_EQ(DecodeBase64(encoded), text);
  }
  EXPECT_EQ(EncodeBase64("я"), "0Y8=");
  EXPECT_EQ(DecodeBase64("YWJ"), "");
  EXPECT_EQ(DecodeBase64("YW!j"), DecodeBase64("YWAj"));
}

TEST(InetText, GetsValuesOutOfReplies) {
  const char* list = "var newuser='bob';\nvar N= 0x1F;var on=yes;var odd=5 ;var last=1\nx";
  EXPECT_EQ(URL_GetValue(list, "USER"), "bob");
  EXPECT_EQ(URL_GetValueDef(list, "none", "x"), "x");
  EXPECT_EQ(URL_GetValueInt(list, "var n", -1), 31);
  EXPECT_EQ(URL_GetValueInt(list, "odd", -1), -1);
  EXPECT_TRUE(URL_GetValueBool(list, "on") && URL_GetValueBool(list, "last"));
  EXPECT_FALSE(URL_GetValueBool(list, "none"));
  EXPECT_THROW(URL_GetValueBool(list, "odd"), EConvertError);

  const char* xml = "<open>1<n>\"-7\"</n><Name>cam</Name>";
  EXPECT_EQ(XML_GetValue(xml, "name"), "cam</Name>");
  EXPECT_EQ(XML_GetValueDef(xml, "open", "x"), "x");
  EXPECT_EQ(XML_GetValueInt(xml, "n", 0), -7);
  EXPECT_TRUE(XML_GetValueBool(xml, "n"));
  EXPECT_FALSE(XML_GetValueBool(xml, "Name"));

  EXPECT_EQ(URLC_GetValue("Pan: 5\r\nTilt:6", "pan"), " 5");
  EXPECT_EQ(URLC_GetValueInt("Pan: 5\r\nTilt:6", "pan", 0), 5);
  EXPECT_FALSE(URLC_HasValue("Pan=5", "pan"));
}

}  // namespace
}  // namespace vidpack
