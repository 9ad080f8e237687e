// Whether two builds of a page give the same document to parse5, the HTML
// parser that JavaScript tools use: veilmark's filler comments left out, and
// the text nodes they split joined again, but only outside <astro-island>,
// where veilmark must not put one.
//     node dom.mjs UNPROCESSED.html PROCESSED.html
import { readFileSync } from "node:fs";
import { parse } from "parse5";

const filler = /^[1-8B-Yb-y]{1,8}$/;

function tree(node, inIsland) {
  const island = inIsland || node.nodeName === "astro-island";
  const children = [];
  for (const child of node.childNodes ?? []) {
    if (child.nodeName === "#comment" && !island && filler.test(child.data)) continue;
    const last = children[children.length - 1];
    if (child.nodeName === "#text" && typeof last === "string") children[children.length - 1] = last + child.value;
    else children.push(child.nodeName === "#text" ? child.value : tree(child, island));
  }
  if (node.content) children.push(tree(node.content, island));  // a template's contents
  const attributes = (node.attrs ?? []).map(({ name, value }) => [name, value]);
  return node.nodeName === "#comment" ? ["#comment", node.data] : [node.nodeName, attributes, children];
}

const [unprocessed, processed] = process.argv.slice(2).map((file) => JSON.stringify(tree(parse(readFileSync(file, "utf8")))));
if (unprocessed !== processed) {
  let at = 0;
  while (unprocessed[at] === processed[at]) ++at;
  console.log(`differ at ${at}: ${unprocessed.slice(at - 60, at + 60)}\n against ${processed.slice(at - 60, at + 60)}`);
  process.exit(1);
}
