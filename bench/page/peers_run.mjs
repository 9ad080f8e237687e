// The peers that a JavaScript user has for going over a page, each in one
// process over every FILE in order, writing each page to standard output:
//   html-rewriter-wasm   Cloudflare's streaming rewriter (lol-html in
//                        WebAssembly), with a handler on every text chunk,
//                        as a rewriter that hides addresses would need;
//   htmlparser2          its tokenizer alone, with callbacks that do
//                        nothing, and the page written out unchanged.
// (parse5, a parse and a serialisation, is parse5_run.mjs.)
import { readFileSync, writeSync } from "node:fs";
import { HTMLRewriter } from "html-rewriter-wasm";
import { Tokenizer } from "htmlparser2";

/** @param {string[]} files */
async function rewriter(files) {
  for (const file of files) {
    /** @type {Uint8Array[]} */
    const chunks = [];
    const rewriter = new HTMLRewriter((chunk) => chunks.push(chunk));
    rewriter.on("*", { text() {} });
    try {
      await rewriter.write(readFileSync(file));
      await rewriter.end();
    } finally {
      rewriter.free();
    }
    for (const chunk of chunks) writeSync(1, chunk);
  }
}

const nothing = () => {};
/** @type {import("htmlparser2").TokenizerCallbacks} */
const callbacks = {
  onattribdata: nothing, onattribentity: nothing, onattribend: nothing, onattribname: nothing,
  oncdata: nothing, onclosetag: nothing, oncomment: nothing, ondeclaration: nothing, onend: nothing,
  onopentagend: nothing, onopentagname: nothing, onprocessinginstruction: nothing,
  onselfclosingtag: nothing, ontext: nothing, ontextentity: nothing,
};

/** @param {string[]} files */
function tokenizer(files) {
  for (const file of files) {
    const page = readFileSync(file, "utf8");
    const tokenizer = new Tokenizer({}, callbacks);
    tokenizer.write(page);
    tokenizer.end();
    writeSync(1, page);
  }
}

const [peer, ...files] = process.argv.slice(2);
if (peer === "html-rewriter-wasm") await rewriter(files);
else if (peer === "htmlparser2") tokenizer(files);
else throw new Error(`unknown peer ${peer}: html-rewriter-wasm or htmlparser2`);
