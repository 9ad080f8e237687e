// parse5's documents for many pages at once, for page_readings.py: JSON in
// on standard input, [[page, rewrite or null], ...], and out on standard
// output, for each pair its documents with scripting on and then off, each
// [original, rewrite or null where there is none].  A node keeps parse5's
// own fields, without the links back to its parent; with scripting on a
// noscript carries besides the fragment its raw text gives in a div
// (reinserted), which is what a script that puts it back into the page
// reads.  The packages' folder is VEILMARK_SITES, the build's copy of
// tests/sites with its node_modules.
//     VEILMARK_SITES=build/test/sites node parse5_reading.mjs < pairs.json
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";

const require = createRequire(join(process.env.VEILMARK_SITES ?? ".", "package.json"));
const { parse, parseFragment, defaultTreeAdapter, html, Parser } = require("parse5");

// parse5 resets the insertion mode by the elements' names alone, where the
// HTML standard ("reset the insertion mode appropriately") looks at HTML
// elements only, as Chromium does: in "<svg><template><desc><select>
// </select><desc><![CDATA[x" the </select> would find the svg template and
// take the mode of an HTML template, so that the second desc is dropped and
// the CDATA section read as svg text, where the standard makes that desc an
// HTML element and the section a comment.  Foreign elements are hidden from
// it by the unknown element's id while it runs.
const resetInsertionMode = Parser.prototype._resetInsertionMode;
Parser.prototype._resetInsertionMode = function () {
  const { items, tagIDs, stackTop } = this.openElements;
  const saved = tagIDs.slice(0, stackTop + 1);
  for (let i = 0; i <= stackTop; ++i) {
    if (this.treeAdapter.getNamespaceURI(items[i]) !== html.NS.HTML) tagIDs[i] = html.TAG_ID.UNKNOWN;
  }
  try {
    resetInsertionMode.call(this);
  } finally {
    saved.forEach((id, i) => { tagIDs[i] = id; });
  }
};

function reinserted(noscript) {
  const text = noscript.childNodes.map((child) => child.value ?? "").join("");
  const div = defaultTreeAdapter.createElement("div", html.NS.HTML, []);
  return plain(parseFragment(div, text, { scriptingEnabled: true }), true);
}

function plain(node, scripting) {
  const { nodeName, tagName, namespaceURI, attrs, value, data, name, publicId, systemId } = node;
  const found = { nodeName, tagName, namespaceURI, attrs, value, data, name, publicId, systemId };
  if (node.childNodes) found.childNodes = node.childNodes.map((child) => plain(child, scripting));
  if (node.content) found.content = plain(node.content, scripting);
  if (scripting && tagName === "noscript" && namespaceURI === html.NS.HTML) found.reinserted = reinserted(node);
  return found;
}

const found = [];
for (const [before, after] of JSON.parse(readFileSync(0, "utf8"))) {
  for (const scriptingEnabled of [true, false]) {
    const read = (page) => plain(parse(page, { scriptingEnabled }), scriptingEnabled);
    found.push(read(before), after === null ? null : read(after));
  }
}
process.stdout.write(JSON.stringify(found));
