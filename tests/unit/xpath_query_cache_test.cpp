// The compiled-query cache: a text compiled once while it stays among the recent ones, malformed
// texts kept with their fault, the least recently used text giving way, and a fixed bound on
// what it holds however many distinct texts pass (a game building texts from ids). Then the
// object's queries through it: answers follow edits of the tree, and a malformed text records
// its fault on every use.
#include "support/fake_host.h"
#include "support/test_support.h"

#include "xpath/query_cache.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Quillet::XPath::Query;
using Quillet::XPath::QueryCache;
using Quillet::XPath::Status;
using QuilletTest::FakeHost;
using QuilletTest::U16;
using QuilletTest::U8;

std::string ItemText(size_t id) {
  return "//item[@id='" + std::to_string(id) + "']";
}

TEST(XPathQueryCache, KeepsOneCompiledQueryPerTextAndKeepsMalformedTextsWithTheirFault) {
  QueryCache cache;
  const Query* sword = &cache.Find("//item[@id='sword']");
  const Query* malformed = &cache.Find("//item[");
  EXPECT_TRUE(sword->ok());
  ASSERT_FALSE(malformed->ok());
  EXPECT_EQ(malformed->error().status, Status::Malformed);
  const size_t column = malformed->error().column;
  EXPECT_GT(column, 0u);

  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(&cache.Find("//item[@id='sword']"), sword);
    EXPECT_EQ(&cache.Find("//item["), malformed);
  }
  EXPECT_EQ(cache.Count(), 2u);
  EXPECT_EQ(cache.TextBytes(), std::string("//item[@id='sword']").size() + std::string("//item[").size());
  // A text that differs in one byte is another query.
  EXPECT_NE(&cache.Find("//item[@id='swore']"), sword);
  EXPECT_EQ(cache.Count(), 3u);

  // The kept fault is the one a fresh compilation gives, every time it is asked for.
  const Query fresh("//item[");
  EXPECT_EQ(cache.Find("//item[").error().message, fresh.error().message);
  EXPECT_EQ(cache.Find("//item[").error().column, column);
}

TEST(XPathQueryCache, TheLeastRecentlyUsedTextGivesWay) {
  QueryCache cache;
  const Query* first = &cache.Find(ItemText(0));
  const Query* second = &cache.Find(ItemText(1));
  for (size_t id = 2; id < QueryCache::kMostQueries; ++id) cache.Find(ItemText(id));
  ASSERT_EQ(cache.Count(), QueryCache::kMostQueries);
  EXPECT_EQ(&cache.Find(ItemText(0)), first);  // used again: now the most recent

  cache.Find(ItemText(QueryCache::kMostQueries));  // full: the second text, used longest ago, goes
  EXPECT_EQ(cache.Count(), QueryCache::kMostQueries);
  EXPECT_EQ(&cache.Find(ItemText(0)), first);
  // The second text is compiled again, into the place of the one now used longest ago (the third).
  EXPECT_NE(&cache.Find(ItemText(1)), second);
  EXPECT_TRUE(cache.Find(ItemText(1)).ok());
  EXPECT_EQ(cache.Count(), QueryCache::kMostQueries);
}

// Many texts in a scrambled order, against a plain model of what a cache of kMostQueries texts,
// least recently used out, holds: a text the model keeps comes back as the same compiled query,
// and the count follows the model. Texts leaving and entering the index in every order catch an
// entry lost from, or left behind in, the index.
TEST(XPathQueryCache, AgreesWithAPlainModelOfTheRecentTexts) {
  QueryCache cache;
  struct Kept {
    std::string text;
    const Query* query;
    size_t lastUse;
  };
  std::vector<Kept> model;
  uint32_t random = 12345;
  for (size_t use = 1; use <= 20000; ++use) {
    random = random * 1103515245u + 12345u;
    const std::string text = ItemText((random >> 16) % 150);
    const Query* query = &cache.Find(text);
    auto kept = std::find_if(model.begin(), model.end(), [&](const Kept& k) { return k.text == text; });
    if (kept != model.end()) {
      ASSERT_EQ(query, kept->query) << "use " << use << ": " << text << " was kept";
      kept->lastUse = use;
    } else {
      if (model.size() == QueryCache::kMostQueries)
        model.erase(std::min_element(model.begin(), model.end(),
                                     [](const Kept& a, const Kept& b) { return a.lastUse < b.lastUse; }));
      model.push_back({text, query, use});
    }
    ASSERT_EQ(cache.Count(), model.size()) << "use " << use;
  }
}

TEST(XPathQueryCache, ATextLongerThanTheLongestKeptIsCompiledForItsUseOnly) {
  QueryCache cache;
  std::string text = "count(//item";
  while (text.size() <= QueryCache::kLongestKeptText) text += " | //item";
  text += ")";
  TiXmlDocument document;
  document.Parse("<save><item/><item/></save>");
  const Quillet::XPath::Outcome outcome = cache.Find(text).Evaluate({&document, nullptr});
  ASSERT_EQ(outcome.status, Status::Ok);
  EXPECT_EQ(outcome.value.number, 2);
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.TextBytes(), 0u);
}

// A game that builds a text per id passes a million distinct texts: what the cache holds never
// passes its bound, and the queries it answers are those of their texts.
TEST(XPathQueryCache, AMillionDistinctTextsKeepTheCacheWithinItsBound) {
  QueryCache cache;
  TiXmlDocument document;
  document.Parse("<save><item id='7'/><item id='999999'/></save>");
  const size_t bound = QueryCache::kMostQueries * QueryCache::kLongestKeptText;
  size_t mostCount = 0, mostBytes = 0, found = 0;
  for (size_t id = 0; id < 1000000; ++id) {
    const Query& query = cache.Find(ItemText(id));
    mostCount = std::max(mostCount, cache.Count());
    mostBytes = std::max(mostBytes, cache.TextBytes());
    if (id % 100000 == 7 || id == 999999) found += query.Evaluate({&document, nullptr}).value.nodes.size();
  }
  EXPECT_EQ(mostCount, QueryCache::kMostQueries);
  EXPECT_LE(mostBytes, bound);
  // Only the texts of the ids 7 and 999999 find an item.
  EXPECT_EQ(found, 2u);
}

// Through the object: the same text answers for the tree as it is now, and a malformed text
// records its fault again after each "Clear Error".
TEST(XPathQueryCache, TheObjectsQueriesFollowEditsAndRecordAKeptFaultOnEveryUse) {
  FakeHost host("<save><item id='a'/></save>");
  Extension& x = host.object();
  const std::u16string count = u"count(//item)";
  EXPECT_EQ(x.XPathCount(u"//item"), 1);
  EXPECT_FALSE(x.ExpressionIsTrue(u"count(//item) = 2"));
  x.AddElement(u"item");
  EXPECT_EQ(x.XPathCount(u"//item"), 2);
  EXPECT_TRUE(x.ExpressionIsTrue(u"count(//item) = 2"));
  x.Parse(u"<save><item/><item/><item/></save>");
  EXPECT_EQ(x.XPathNumber(count.c_str()), 3.0f);

  for (int use = 0; use < 3; ++use) {
    x.ClearError();
    EXPECT_EQ(x.GetErrorID(), 0);
    EXPECT_FALSE(x.ExpressionIsTrue(u"//item[@id="));
    EXPECT_EQ(x.GetErrorID(), 21) << "use " << use;
    EXPECT_NE(U8(x.GetErrorStr()).find("XPath error at column"), std::string::npos);
  }

  // More texts in turn than the cache holds: each evicted text is compiled again and answers.
  x.ClearError();
  for (int round = 0; round < 2; ++round) {
    for (size_t n = 0; n < QueryCache::kMostQueries + 8; ++n) {
      const std::u16string text = U16("count(//item) + " + std::to_string(n));
      EXPECT_EQ(x.XPathNumber(text.c_str()), static_cast<float>(3 + n));
    }
  }
  EXPECT_EQ(x.GetErrorID(), 0);
}

}  // namespace
