// The page is self-contained, and nothing from the file can break out of where it is put.
#include "cloudview/page.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "cloudview/assets.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

std::string lower(std::string_view s) {
  std::string t(s);
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  return t;
}

salfile example() {
  salfile f;
  std::string error;
  EXPECT_TRUE(readsal(scenes::readfile(scenes::datapath("example-run.sal")), "evol.sal", f, error));
  return f;
}

TEST(Page, SelfContained) {
  const salfile f = example();
  const std::string page = lower(pagehtml(f, makeview(f), "evol.sal"));
  for (const char* outside : {"http:", "https:", "file:", " src=", "href=", "url(", "@import",
                              "<link", "<iframe", "<img", "fetch(", "xmlhttprequest"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  EXPECT_NE(page.find("content-security-policy\" content=\"default-src 'none'"), std::string::npos)
      << "the browser itself refuses any fetch";
  for (const char* mark : {"@title@", "@style@", "@caption@", "@notice@", "@data@", "@script@"})
    EXPECT_EQ(page.find(mark), std::string::npos) << mark;
  EXPECT_NE(page.find("evol.sal: 100 stars of mass 0.010, 26 snapshots from time 0.000 to 6.250"),
            std::string::npos);
  EXPECT_NE(page.find("\"times\":[0,0.25,0.5,"), std::string::npos);
  EXPECT_NE(page.find("\n[-0.932,-0.287,0.024,"), std::string::npos) << "star 1 at time 0";
}

TEST(Page, EmbeddedSourcesCannotEndTheirElements) {
  EXPECT_EQ(lower(pagescript()).find("</script"), std::string::npos);
  EXPECT_EQ(lower(pagestyle()).find("</style"), std::string::npos);
  EXPECT_NE(pagetemplate().find("@DATA@"), std::string::npos);
}

TEST(Page, NamesAndStepsAreEscaped) {
  salfile f = example();
  f.snaps.resize(1);
  f.snaps[0].step[0] = "</script><b>";
  f.notice = "x.sal: it ends <here> & \"there\"";
  const std::string page = pagehtml(f, makeview(f), "<i>&'.sal");
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("<title>cloudview: &lt;i&gt;&amp;&#39;.sal</title>"), std::string::npos);
  EXPECT_NE(page.find("x.sal: it ends &lt;here&gt; &amp; &quot;there&quot;"), std::string::npos);
  EXPECT_EQ(page.find("</script><b>"), std::string::npos);
  EXPECT_NE(page.find("\"\\u003c/script\\u003e\\u003cb\\u003e\""), std::string::npos);
  EXPECT_NE(page.find("1 snapshot at time 0.000"), std::string::npos);
}

} // namespace
} // namespace cloudcollapse
