/*
 * Holds the whole help page as one constant in the program, so serving it reads no file and cannot
 * fail at run time. The page tells groups to copy packs into the packs folder and to use links
 * under /packs/, which has to stay in step with the route that main.cpp registers for pack files.
 */
#include "help_page.h"

// The view points at a string literal, which lives as long as the program, so callers may keep it
// and have nothing to free.
std::string_view help_page_html() {
  // The raw string ends only at a closing parenthesis followed by html and a quote, so quotes and
  // backslashes in the page need no escaping. Everything between the delimiters is sent as it
  // stands, including any C++ comment put there. The doctype follows the opening delimiter
  // directly so that the page does not begin with an empty line.
  return R"html(<!DOCTYPE html>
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

<h2>1. Make the archive</h2>
<ul>
<li>Put the map images (JPEG or PNG) at the top level of a ZIP archive, for example
<code>north.zip</code>. Files in folders inside the archive are unpacked but never shown.</li>
<li>Without a descriptor every image becomes a map, in the order of the file names, so number
them: <code>01-market.jpg</code>, <code>02-harbour.jpg</code>, &hellip;</li>
</ul>

<h2>2. Add a descriptor (optional)</h2>
<p>A descriptor is a small file with the extension <code>.trvo</code> that sits beside the
archive under the same name (<code>north.trvo</code> beside <code>north.zip</code>). It carries
the whole catalogue: sections, map titles, box labels, text that search finds, each map's
Do-Not-Call list, and the pack's version. It can also demand a password before the download and
a PIN lock on the phone.</p>
<ul>
<li>The image names in the descriptor must match the file names in the archive exactly, capital
letters included.</li>
<li>Give the pack a new version number whenever you change it: phones that have the pack offer
the update at their next start and keep their notes.</li>
</ul>

<h2>3. Put it online</h2>
<p>Copy both files into the <code>packs</code> folder of this service; the link is then
<code>https://<var>this-server</var>/packs/north.zip</code> (or <code>.trvo</code>). A pack on
another web server or file-sharing service works too when that host is on this service's list
of accepted hosts; a Dropbox share link is taken as an archive only.</p>

<h2>4. Load it on the phone</h2>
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
}
