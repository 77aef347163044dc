/*
 * Builds a help page from HTML text compiled into the program. The text holds two placeholders:
 * {base} takes the caller's URL, escaped, and {root} takes a fixed piece of markup. Each call
 * fills in its own copy, so the constant stays as it is and calls share no state.
 */
#include "help_page.h"

namespace {

// The result fits element text and attributes in double quotes, the two places where the page puts
// it. Writing to a new string means that the ampersand of an entity just written is not escaped
// again. Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
std::string escape_html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string replace_all(std::string text, std::string_view from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again: turning "a" into "aa" in "ba" finds position 1, then searches from 3
  // and ends. The searched text must not be empty, as it would be found again after each
  // insertion.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// Each {base} is followed directly by "packs/", so the value has to bring its own final slash: "/"
// gives "/packs/north.trvo".
constexpr std::string_view page = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Terravo: setting up a map pack</title>
<style>
body { font-family: sans-serif; max-width: 42em; margin: 1.5em auto; padding: 0 1em;
       line-height: 1.5; color: #222; }
h1, h2 { color: #157efb; }
code { background: #f2f2f2; padding: 0 .2em; }
</style>
</head>
<body>
<h1>Setting up a map pack</h1>
<p>Terravo shows your group's territory maps on every phone from one <em>map pack</em>: a ZIP
archive of map images kept on a web server. Each phone downloads it once and checks for a new
version of it at every start.</p>

<h2>1. Make the pack with <code>terravo-pack</code></h2>
<p>Put the map scans (JPEG or PNG) in one folder and let <code>terravo-pack</code>, which comes
with this service, write the pack straight into this service's <code>packs</code> folder:</p>
<pre><code>terravo-pack build scans --catalogue maps.csv --version 1 -o {root}/packs/north
terravo-pack verify {root}/packs/north.trvo</code></pre>
<p>(<var>ROOT</var> is the folder this service serves, its <code>--root</code>.) That writes two files side by side: <code>north.zip</code>, the archive of map images, and
<code>north.trvo</code>, its descriptor. The descriptor carries the whole catalogue: sections,
map titles, box labels, text that search finds, each map's Do-Not-Call list, and the pack's
version. It can also demand a password before the download (<code>--password-file</code>) and a
PIN lock on the phone (<code>--require-pin</code>). <code>terravo-pack build --help</code>
explains every option; without <code>--catalogue</code> every image becomes a map, in the order
of the file names.</p>
<ul>
<li>Give the pack a new version number (<code>--version 2</code>, &hellip;) whenever you change
it: phones that have the pack offer the update at their next start and keep their notes.</li>
<li>A plain ZIP archive of map images, without a descriptor, works too.</li>
</ul>

<h2>2. Put it online</h2>
<p>Files in the <code>packs</code> folder of this service are online at once. For the pack
above the link is</p>
<p><a href="{base}packs/north.trvo"><code>{base}packs/north.trvo</code></a></p>
<p>and the archive beside it is <code>{base}packs/north.zip</code>. A pack on another web
server or file-sharing service works too when that host is on this service's list of accepted
hosts; a Dropbox share link is taken as an archive only.</p>

<h2>3. Load it on the phone</h2>
<ul>
<li>On the home screen tap <strong>Load maps</strong> and type or paste the link: the
<code>.trvo</code> link for a pack with a descriptor, otherwise the <code>.zip</code> link.</li>
<li>The link must end in <code>.zip</code> or <code>.trvo</code> exactly, in small letters,
with nothing after it.</li>
<li>Your group can also be given a short name for its link; type the short name instead.</li>
</ul>
</body>
</html>
)html";

}  // namespace

std::string help_page_html(std::string_view base_url) {
  std::string text = replace_all(std::string(page), "{base}", escape_html(base_url));
  // This markup goes in unescaped because it is fixed here and meant to be rendered; a value from
  // a caller would need escape_html() first, as the base does.
  return replace_all(std::move(text), "{root}", "<var>ROOT</var>");
}
