/*
 * Pins down the rules of check_link and read_shortcut_list with tables of cases, each run as a
 * test of its own under the case's name. The link cases share one set of host names and one
 * shortcut list, chosen so that the order of the rules shows in the message. The shortcut cases
 * start from a list that is already filled, so that a failed reading can be told from one that
 * empties the list.
 */
#include <gtest/gtest.h>

#include "link_check.h"

namespace {

using Next = LinkVerdict::Next;

// The order is web, download, direct, as in FileSharingHosts; a swap would still compile, as all
// three are strings.
const FileSharingHosts hosts{"www.dropbox.com", "dl.dropbox.com", "dl.dropboxusercontent.com"};

// Names and links pair up by index. The entries are there for their edge cases: "north" twice, a
// name with a space, a link without an extension, a share link, and a link of only five
// characters.
ShortcutList shortcut_list() {
  ShortcutList s;
  s.shortcut_name = {"north", "north hill", "plain", "shared", "north", "tiny"};
  s.shortcut_url = {
      "https://packs.example.org/north.trvo",        "https://packs.example.org/hill.trvo",
      "https://packs.example.org/get?pack=7",        "https://www.dropbox.com/s/abc/pack.zip?dl=0",
      "https://packs.example.org/second-north.trvo", "a.zip"};
  return s;
}

// One typed text and the verdict expected for it; list_loaded chooses between the shared list and
// none at all.
struct LinkCase {
  const char* name;
  const char* typed;
  bool list_loaded;
  Next next;
  const char* link;  // the link worked on; for a refusal, only the message counts
  const char* file_type;
  const char* message;
};

class LinkCheck : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkCheck, DecidesAsTheRulesSay) {
  const LinkCase& c = GetParam();
  ShortcutList list = shortcut_list();
  // A null list stands for the time before the shortcuts have arrived, which check_link must treat
  // differently from a list without a match only in that no lookup takes place.
  LinkVerdict v = check_link(c.typed, hosts, c.list_loaded ? &list : nullptr);
  EXPECT_EQ(v.next, c.next);
  EXPECT_EQ(v.message, c.message);
  // A refusal may hand back a link that is already partly rewritten, so its link and file type are
  // left out of the comparison.
  if (c.next != Next::refuse) {
    EXPECT_EQ(v.link, c.link);
    EXPECT_EQ(v.file_type, c.file_type);
  }
}

const char* const invalid = "Can't check Invalid URL";
const char* const dropbox_only_zip = "Can only import .zip folder from Dropbox";

// Several cases show which rule comes first. "North" and, without a list, "plain" match no
// shortcut and have five characters, so the length rule answers before the extension rule. "north
// hill" becomes "northhill", nine characters, and so reaches the extension rule. "a . z i p" is
// measured after its spaces are gone. The link behind "tiny" shows that the length rule holds for
// shortcuts too, and "shared" that a shortcut's share link keeps its host and its "?dl=0".
INSTANTIATE_TEST_SUITE_P(
    Links, LinkCheck,
    ::testing::Values(
        LinkCase{"descriptor", "https://packs.example.org/north.trvo", true, Next::validate,
                 "https://packs.example.org/north.trvo", ".json", ""},
        LinkCase{"archive", "https://packs.example.org/north.zip", true, Next::validate,
                 "https://packs.example.org/north.zip", ".zip", ""},
        LinkCase{"spaces_are_removed", " https://packs.example.org/my north.zip ", true,
                 Next::validate, "https://packs.example.org/mynorth.zip", ".zip", ""},
        LinkCase{"zip_in_capitals", "https://packs.example.org/north.ZIP", true, Next::refuse, "",
                 "", invalid},
        LinkCase{"zip_with_query", "https://packs.example.org/north.zip?x", true, Next::refuse, "",
                 "", invalid},
        LinkCase{"trvo_with_query", "https://packs.example.org/north.trvo?v=2", true, Next::refuse,
                 "", "", invalid},
        LinkCase{"neither_extension", "https://packs.example.org/north", true, Next::refuse, "", "",
                 invalid},
        LinkCase{"empty", "", true, Next::refuse, "", "", "Please type in a URL"},
        LinkCase{"only_spaces", "    ", true, Next::refuse, "", "", "Please type in a URL"},
        LinkCase{"five_characters", "a.zip", false, Next::refuse, "", "", "Incorrect filetype"},
        LinkCase{"five_characters_after_spaces", "a . z i p", false, Next::refuse, "", "",
                 "Incorrect filetype"},
        LinkCase{"six_characters", "ab.zip", false, Next::validate, "ab.zip", ".zip", ""},
        LinkCase{"share_link", "https://www.dropbox.com/s/abc/pack.zip?dl=0", true,
                 Next::download_now, "https://dl.dropbox.com/s/abc/pack.zip", ".zip", ""},
        LinkCase{"share_link_ending_in_a_slash", "https://www.dropbox.com/s/abc/pack.zip/", true,
                 Next::download_now, "https://dl.dropbox.com/s/abc/pack.zip/", ".zip", ""},
        LinkCase{"share_link_with_another_query", "https://www.dropbox.com/s/abc/pack.zip?dl=1",
                 true, Next::refuse, "", "", dropbox_only_zip},
        LinkCase{"share_link_of_a_descriptor", "https://www.dropbox.com/s/abc/pack.trvo?dl=0", true,
                 Next::refuse, "", "", dropbox_only_zip},
        LinkCase{"direct_link", "https://dl.dropboxusercontent.com/s/abc/anything", true,
                 Next::download_now, "https://dl.dropboxusercontent.com/s/abc/anything", ".zip",
                 ""},
        LinkCase{"shortcut_to_a_descriptor", "north", true, Next::validate,
                 "https://packs.example.org/north.trvo", ".json", ""},
        LinkCase{"shortcut_to_another_link", "plain", true, Next::validate,
                 "https://packs.example.org/get?pack=7", "", ""},
        LinkCase{"shortcut_to_a_share_link_is_not_rewritten", "shared", true, Next::validate,
                 "https://www.dropbox.com/s/abc/pack.zip?dl=0", "", ""},
        LinkCase{"shortcut_name_with_a_space_never_matches", "north hill", true, Next::refuse, "",
                 "", invalid},
        LinkCase{"shortcut_names_match_case_included", "North", true, Next::refuse, "", "",
                 "Incorrect filetype"},
        LinkCase{"short_shortcut_link", "tiny", true, Next::refuse, "", "", "Incorrect filetype"},
        LinkCase{"no_shortcuts_before_the_list_is_loaded", "plain", false, Next::refuse, "", "",
                 "Incorrect filetype"}),
    [](const auto& p) { return std::string(p.param.name); });

// The list holds "north" at index 0 and again at index 4 with another link; the lookup must stop
// at the first.
TEST(LinkCheck, FirstShortcutOfARepeatedNameCounts) {
  ShortcutList list = shortcut_list();
  LinkVerdict v = check_link("north", hosts, &list);
  EXPECT_EQ(v.link, "https://packs.example.org/north.trvo");
}

// A response body and the lists expected from it; names and urls are compared only when readable
// is true.
struct ShortcutCase {
  const char* name;
  const char* body;
  bool readable;
  std::vector<std::string> names;
  std::vector<std::string> urls;
};

class ShortcutReading : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(ShortcutReading, ReadsTheDenseList) {
  const ShortcutCase& c = GetParam();
  ShortcutList list;
  // An old entry is put in first: a successful reading must replace it, and an unreadable body
  // must leave it where it is.
  list.shortcut_name = {"left over"};
  EXPECT_EQ(read_shortcut_list(c.body, list), c.readable);
  if (!c.readable) {
    EXPECT_EQ(list.shortcut_name, std::vector<std::string>{"left over"});
    return;
  }
  EXPECT_EQ(list.shortcut_name, c.names);
  EXPECT_EQ(list.shortcut_url, c.urls);
}

// Entries are numbered from 0 and reading ends at the first name that is empty or missing, so "e"
// after the empty name_3 and "c" after the missing name_1 are not read. A missing link does not
// end the list but reads as an empty text. An object without name_0 is a readable, empty list,
// while an array or a page of HTML is not readable at all.
INSTANTIATE_TEST_SUITE_P(
    Lists, ShortcutReading,
    ::testing::Values(
        ShortcutCase{"two",
                     R"({"name_0":"north","url_0":"https://h/n.trvo","name_1":"south",)"
                     R"("url_1":"https://h/s.zip"})",
                     true,
                     {"north", "south"},
                     {"https://h/n.trvo", "https://h/s.zip"}},
        ShortcutCase{"stops_at_an_empty_name",
                     R"({"name_0":"a","url_0":"1","name_1":"b","url_1":"2","name_2":"c",)"
                     R"("url_2":"3","name_3":"","url_3":"4","name_4":"e","url_4":"5"})",
                     true,
                     {"a", "b", "c"},
                     {"1", "2", "3"}},
        ShortcutCase{"stops_at_a_missing_name",
                     R"({"name_0":"a","url_0":"1","name_2":"c"})",
                     true,
                     {"a"},
                     {"1"}},
        ShortcutCase{"missing_link_is_empty", R"({"name_0":"a"})", true, {"a"}, {""}},
        ShortcutCase{"default_means_none", R"({"default":""})", true, {}, {}},
        ShortcutCase{
            "leading_zeros_are_other_keys", R"({"name_00":"a","url_00":"1"})", true, {}, {}},
        ShortcutCase{"not_json", "<html>Not found</html>", false, {}, {}},
        ShortcutCase{"json_but_no_object", R"(["name_0"])", false, {}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The loop runs up to and including max_shortcuts, which makes one entry more than may be read: n0
// to n5000, of which n4999 must be the last one kept.
TEST(ShortcutReading, ReadsAtMostFiveThousand) {
  std::string body = "{";
  for (int i = 0; i <= max_shortcuts; ++i)
    body += "\"name_" + std::to_string(i) + "\":\"n" + std::to_string(i) + "\",\"url_" +
            std::to_string(i) + "\":\"u\",";
  // Every entry was written with a comma after it; the last comma is turned into the closing
  // brace, without which the body would not be valid JSON.
  body.back() = '}';
  ShortcutList list;
  ASSERT_TRUE(read_shortcut_list(body, list));
  ASSERT_EQ(list.shortcut_name.size(), static_cast<std::size_t>(max_shortcuts));
  EXPECT_EQ(list.shortcut_name.back(), "n4999");
}

}  // namespace
